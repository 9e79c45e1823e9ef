#!/usr/bin/env bash
# Spring bones against three-vrm on the same rigs: builds bench_springbone, lets it write the rigs as
# VRM 0.x files and time our spring bones, runs three-vrm's spring-bone update on those files with the
# same motion (three-vrm.mjs, Node.js), and prints both times per frame and their ratio.
#
#   bench/springbone/compare.sh            (AVS_BUILD_DIR: the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup >/dev/null
build=${AVS_BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_springbone >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
AVS_RIG_DIR=$work "$build/bench/springbone/bench_springbone" --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json --benchmark_min_time=0.5 >/dev/null 2>"$work/bench.log" || { cat "$work/bench.log"; exit 1; }
node bench/springbone/three-vrm.mjs "$work" >"$work/peer.json"
node - "$work/ours.json" "$work/peer.json" <<'JS'
const fs = require('fs');
const ours = JSON.parse(fs.readFileSync(process.argv[2])).benchmarks;
const peer = JSON.parse(fs.readFileSync(process.argv[3]));
console.log('rig (chains x joints)  joints   ours us/frame   three-vrm us/frame   three-vrm / ours');
for (const b of ours) {
  const m = /chains:(\d+)\/joints:(\d+)/.exec(b.name);
  const rig = `rig-${m[1]}x${m[2]}`;
  const p = peer[rig];
  if (!p) continue;
  const us = b.cpu_time;  // the benchmark reports microseconds
  console.log(`${(m[1] + ' x ' + m[2]).padEnd(22)} ${String(p.joints).padStart(6)} ${us.toFixed(2).padStart(15)} ${p.us_per_frame.toFixed(2).padStart(20)} ${(p.us_per_frame / us).toFixed(1).padStart(18)}`);
}
JS
