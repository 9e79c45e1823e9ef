#!/usr/bin/env bash
# Runs the Java host test against the sample catalogue on a loopback server.
# Usage: run-java-host.sh JAVA CLASSPATH LIBRARY_DIR CATALOGUE_SERVER CATALOGUE_ROOT
set -u
java=$1 classpath=$2 libdir=$3 server=$4 catalogue=$5
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$server" "$catalogue" "$work/port" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "catalogue server did not start"; cat "$work/server.log"; exit 1; }
printf '{"cacheFolder": "%s"}\n' "$work/cache" >"$work/settings.json"
"$java" -Djava.library.path="$libdir" -cp "$classpath" SceneHostTest \
  "http://127.0.0.1:$(cat "$work/port")/Android" "$work/settings.json" 2>"$work/host.log"
status=$?
[ "$status" -eq 0 ] || { echo "--- log (last 60 lines)"; tail -n 60 "$work/host.log"; }
exit $status
