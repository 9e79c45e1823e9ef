#!/usr/bin/env bash
# VRM interchange against three-vrm on the same file: builds bench_vrm, lets it export the dressed
# example avatar (the file goes to a temporary folder), time the export, the import of the file and
# one frame of the loaded VRM avatar; runs three-vrm's vrm.update(1/60) on that file with a comparable
# load (three-vrm.mjs, Node.js, the modules of bench/springbone); prints the figures and the ratio.
#
#   bench/vrm/compare.sh            (AVS_BUILD_DIR: the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup >/dev/null
build=${AVS_BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null  # bench_vrm and the sample catalogue it loads from
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$PWD/bench/springbone/node_modules" "$work/node_modules"
cp bench/vrm/three-vrm.mjs "$work/"
AVS_BINARY_DIR=$build AVS_VRM_DIR=$work "$build/bench/vrm/bench_vrm" --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json --benchmark_min_time=0.5 >/dev/null 2>"$work/bench.log" || { cat "$work/bench.log"; exit 1; }
node "$work/three-vrm.mjs" "$work" >"$work/peer.json"
node - "$work/ours.json" "$work/peer.json" <<'JS'
const fs = require('fs');
const ours = Object.fromEntries(JSON.parse(fs.readFileSync(process.argv[2])).benchmarks.map((b) => [b.name, b]));
const peer = JSON.parse(fs.readFileSync(process.argv[3]));
console.log(`export of the dressed avatar   ${ours.BM_ExportDressedAvatar.cpu_time.toFixed(2)} ms (${ours.BM_ExportDressedAvatar.file_MiB.toFixed(2)} MiB)`);
console.log(`import of the exported file    ${ours.BM_LoadExportedFile.cpu_time.toFixed(2)} ms`);
console.log(`frame of the loaded VRM avatar (${peer.joints} spring joints)   ours us/frame   three-vrm us/frame   three-vrm / ours`);
for (const [arg, what] of [[1, 'the work of vrm.update (pose set on the bones)'], [0, 'our whole update list (animator posing)']]) {
  const frame = ours[`BM_VrmAvatarFrame/threeVrmWork:${arg}`].cpu_time;  // microseconds
  console.log(`${what.padEnd(48)} ${frame.toFixed(2).padStart(13)} ${peer.us_per_frame.toFixed(2).padStart(20)} ${(peer.us_per_frame / frame).toFixed(1).padStart(18)}`);
}
JS
