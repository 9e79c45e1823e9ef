#!/usr/bin/env bash
# Runs one avatar-host script and compares its callback lines with the expected file next to it.
# Usage: run-script.sh AVATAR_HOST SCRIPT EXPECTED_EXIT [CATALOGUE_SERVER CATALOGUE_ROOT]
# A script that mentions ${CATALOGUE} gets a catalogue server on loopback serving CATALOGUE_ROOT;
# ${CATALOGUE} becomes its platform folder URL (in the script and in the expected lines), and
# ${OUT} a scratch folder for files the script writes.
set -u
host=$1 script=$2 want_exit=${3:-0} server=${4:-} catalogue=${5:-}
expected="${script%.host}.expected"
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

url=
if grep -q '${CATALOGUE}' "$script"; then
  "$server" "$catalogue" "$work/port" 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
  [ -s "$work/port" ] || { echo "catalogue server did not start"; cat "$work/server.log"; exit 1; }
  url="http://127.0.0.1:$(cat "$work/port")/Android"
fi
mkdir -p "$work/out"
subst() { sed -e "s|\${CATALOGUE}|$url|g" -e "s|\${OUT}|$work/out|g" "$1"; }
subst "$script" >"$work/script.host"
subst "$expected" >"$work/expected"

printf '{"cacheFolder": "%s"}\n' "$work/cache" >"$work/settings.json"
"$host" --settings "$work/settings.json" "$work/script.host" >"$work/actual" 2>"$work/host.log"
status=$?
if [ "$status" -ne "$want_exit" ]; then
  echo "exit status $status, expected $want_exit"; cat "$work/host.log"; exit 1
fi
if ! diff -u "$work/expected" "$work/actual"; then
  echo "--- log"; cat "$work/host.log"; exit 1
fi
# Every picture the script wrote must be a sound PNG.
for png in "$work"/out/*.png; do
  [ -e "$png" ] || continue
  pngcheck -q "$png" || { echo "pngcheck failed on $(basename "$png")"; exit 1; }
done
# Every animation it recorded must be a sound WebP (one that never changes is stored as a still).
for webp in "$work"/out/*.webp; do
  [ -e "$webp" ] || continue
  webpinfo -quiet "$webp" >/dev/null || { echo "webpinfo failed on $(basename "$webp")"; exit 1; }
done
