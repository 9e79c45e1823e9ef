#!/usr/bin/env bash
# Runs one avatar-host script and compares its callback lines with the expected file next to it.
# Usage: run-script.sh AVATAR_HOST SCRIPT [EXPECTED_EXIT]
set -u
host=$1 script=$2 want_exit=${3:-0}
expected="${script%.host}.expected"
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$host" "$script" >"$actual" 2>"$actual.log"
status=$?
if [ "$status" -ne "$want_exit" ]; then
  echo "exit status $status, expected $want_exit"; cat "$actual.log"; rm -f "$actual.log"; exit 1
fi
rm -f "$actual.log"
diff -u "$expected" "$actual"
