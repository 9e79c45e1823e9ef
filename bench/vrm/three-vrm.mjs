// The peer of bench_vrm's frame: loads the avatar.vrm it wrote (in DIR) with three.js's glTF loader and
// three-vrm, and times vrm.update(1/60) per frame with a comparable load: the neck and head turned
// through the normalised humanoid bones, two expressions (happy and the vowel aa), the look-at
// following a moving target, the spring bones. Images are not decoded (Node.js has none): textures
// are stand-ins. Prints {"us_per_frame": N, "joints": N}.
//
//   node bench/vrm/three-vrm.mjs DIR [FRAMES]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { VRMLoaderPlugin } from '@pixiv/three-vrm';

globalThis.self = globalThis;  // three's loaders look for the browser's global object
const dir = process.argv[2];
const frames = Number(process.argv[3] ?? 20000);
const dt = 1 / 60;

class TextureStandIn {
  constructor(parser) {
    this.parser = parser;
    this.name = 'avs_texture_stand_in';
  }
  loadTexture() {
    return Promise.resolve(new THREE.Texture());
  }
}

const bytes = readFileSync(join(dir, 'avatar.vrm'));
const loader = new GLTFLoader();
loader.register((parser) => new TextureStandIn(parser));
loader.register((parser) => new VRMLoaderPlugin(parser));
const gltf = await new Promise((resolve, reject) =>
  loader.parse(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength), '', resolve, reject));
const vrm = gltf.userData.vrm;
const neck = vrm.humanoid.getNormalizedBoneNode('neck');
const head = vrm.humanoid.getNormalizedBoneNode('head');
const target = new THREE.Object3D();
gltf.scene.add(target);
if (vrm.lookAt) vrm.lookAt.target = target;
vrm.scene.updateMatrixWorld(true);
let frame = 0;
const step = () => {
  const t = frame * dt;
  neck.rotation.y = 0.3 * Math.sin(2 * t);
  head.rotation.x = 0.25 * Math.sin(3 * t);
  vrm.expressionManager.setValue('happy', 1);
  vrm.expressionManager.setValue('aa', 0.5 + 0.5 * Math.sin(6 * t));
  target.position.set(0.4 * Math.sin(t), 1.4 + 0.2 * Math.sin(1.3 * t), 2);
  vrm.update(dt);
  ++frame;
};
for (let i = 0; i < 2000; ++i) step();  // warmed up: the JIT done, the springs moving
const start = performance.now();
for (let i = 0; i < frames; ++i) step();
console.log(JSON.stringify({
  us_per_frame: ((performance.now() - start) * 1000) / frames,
  joints: vrm.springBoneManager ? vrm.springBoneManager.joints.size : 0,
}));
