#!/usr/bin/env bash
# avatar-host's VMC options: --vmc-out sends to oscdump (liblo-tools) while a script runs frames, and
# a receiver address that is not one makes it refuse to start.
# Usage: vmc-host.sh AVATAR_HOST
set -u
host=$1
work=$(mktemp -d)
dump_pid=
cleanup() {
  [ -n "$dump_pid" ] && kill "$dump_pid" 2>/dev/null && wait "$dump_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port=$((40000 + RANDOM % 20000))
oscdump -L "$port" >"$work/dump.txt" 2>"$work/dump.log" &
dump_pid=$!
for _ in $(seq 100); do ss -uln | grep -q ":$port " && break; sleep 0.05; done
printf '#frames 30\nEcho sent\n' >"$work/script.host"
"$host" --vmc-out "127.0.0.1:$port" "$work/script.host" >"$work/out.txt" 2>"$work/host.log" || {
  echo "avatar-host failed"; cat "$work/host.log"; exit 1; }
grep -q "Echo;sent;sent" "$work/out.txt" || { echo "no Echo line"; exit 1; }
for _ in $(seq 100); do [ "$(grep -c '/VMC/Ext/OK i 0' "$work/dump.txt")" -ge 30 ] && break; sleep 0.05; done
[ "$(grep -c '/VMC/Ext/OK i 0' "$work/dump.txt")" -ge 30 ] || { echo "oscdump saw:"; cat "$work/dump.txt"; exit 1; }

"$host" --vmc-in 39539 --vmc-in-address nowhere "$work/script.host" >/dev/null 2>"$work/refused.log"
status=$?
[ "$status" -eq 2 ] || { echo "exit status $status for a bad receiver address"; exit 1; }
grep -q "not a numeric IP address" "$work/refused.log" || { cat "$work/refused.log"; exit 1; }
echo ok
