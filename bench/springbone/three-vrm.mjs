// The peer of bench_springbone: loads each rig file it wrote (AVS_RIG_DIR) with three.js's glTF
// loader and three-vrm's spring-bone plugin, drives the same motion and times the spring-bone
// update per frame. Prints one JSON object: rig name -> microseconds per frame.
//
//   node bench/springbone/three-vrm.mjs DIR [FRAMES]
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { VRMSpringBoneLoaderPlugin } from '@pixiv/three-vrm';

const dir = process.argv[2];
const frames = Number(process.argv[3] ?? 20000);
const dt = 1 / 60;

// The motion of bench_springbone, in glTF's frame: its mirror z -> -z turns a rotation about the
// y or the x axis the other way and leaves the hips' x alone.
const neckTurn = (f) => 0.3 * Math.sin(2 * f * dt);
const headNod = (f) => 0.25 * Math.sin(3 * f * dt);
const hipsSway = (f) => 0.05 * Math.sin(1.5 * f * dt);
const Y = new THREE.Vector3(0, 1, 0), X = new THREE.Vector3(1, 0, 0);

function load(bytes) {
  const loader = new GLTFLoader();
  loader.register((parser) => new VRMSpringBoneLoaderPlugin(parser));
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return new Promise((resolve, reject) => loader.parse(buffer, '', resolve, reject));
}

const results = {};
for (const name of readdirSync(dir).filter((n) => n.endsWith('.vrm')).sort()) {
  const gltf = await load(readFileSync(join(dir, name)));
  const manager = gltf.userData.vrmSpringBoneManager;
  const scene = gltf.scene;
  const hips = scene.getObjectByName('hips'), neck = scene.getObjectByName('neck'), head = scene.getObjectByName('head');
  const hipsRest = hips.position.clone();
  scene.updateMatrixWorld(true);
  manager.setInitState();
  let frame = 0;
  const step = () => {
    neck.quaternion.setFromAxisAngle(Y, -neckTurn(frame));
    head.quaternion.setFromAxisAngle(X, -headNod(frame));
    hips.position.set(hipsRest.x + hipsSway(frame), hipsRest.y, hipsRest.z);
    manager.update(dt);
    ++frame;
  };
  for (let i = 0; i < 2000; ++i) step();  // warmed up: joints moving, the JIT done
  const start = performance.now();
  for (let i = 0; i < frames; ++i) step();
  results[name.replace(/\.vrm$/, '')] = { us_per_frame: ((performance.now() - start) * 1000) / frames, joints: manager.joints.size };
}
console.log(JSON.stringify(results));
