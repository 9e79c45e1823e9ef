// Loads each VRM 0.x file named on the command line with three.js's glTF loader and three-vrm (the
// modules of AVS_THREE_MODULES, a node_modules folder), and compares what three-vrm made of it with
// the file's own VRM record: the humanoid bones, the blend-shape groups with their binds, the spring
// bones and their colliders, the toon materials and their textures, and the meta. Images are not
// decoded (Node.js has no image decoder): a texture is a stand-in that remembers its glTF index.
// Prints one JSON line per file: {"file", "counts": {...}, "mismatches": [...]}; exit status 1 when
// any file has a mismatch or does not load.
//
//   AVS_THREE_MODULES=bench/springbone/node_modules node tests/external/three_vrm_check.mjs FILE...
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

globalThis.self = globalThis;  // three's loaders look for the browser's global object
const modules = process.env.AVS_THREE_MODULES;
const load = (path) => import(pathToFileURL(join(modules, path)).href);
const THREE = await load('three/build/three.module.js');
const { GLTFLoader } = await load('three/examples/jsm/loaders/GLTFLoader.js');
const { VRMLoaderPlugin } = await load('@pixiv/three-vrm/lib/three-vrm.module.js');

// three-vrm names VRM 0.x presets and thumb bones as VRM 1.0 does.
const presetNames = {
  a: 'aa', i: 'ih', u: 'ou', e: 'ee', o: 'oh', joy: 'happy', fun: 'relaxed', sorrow: 'sad', angry: 'angry',
  neutral: 'neutral', blink: 'blink', blink_l: 'blinkLeft', blink_r: 'blinkRight', lookup: 'lookUp',
  lookdown: 'lookDown', lookleft: 'lookLeft', lookright: 'lookRight',
};
const boneName = (name) =>
  name.replace(/^(left|right)Thumb(Proximal|Intermediate)$/, (_, side, part) =>
    `${side}Thumb${part === 'Proximal' ? 'Metacarpal' : 'Proximal'}`);

class TextureStandIn {
  constructor(parser) {
    this.parser = parser;
    this.name = 'avs_texture_stand_in';
  }
  loadTexture(index) {
    const texture = new THREE.Texture();
    texture.userData.textureIndex = index;
    return Promise.resolve(texture);
  }
}

function parse(bytes) {
  const loader = new GLTFLoader();
  loader.register((parser) => new TextureStandIn(parser));
  loader.register((parser) => new VRMLoaderPlugin(parser));
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return new Promise((resolve, reject) => loader.parse(buffer, '', resolve, reject));
}

const near = (a, b) => Math.abs(a - b) <= 1e-5 * Math.max(1, Math.abs(a), Math.abs(b));

async function check(file) {
  const gltf = await parse(readFileSync(file));
  await new Promise((resolve) => setTimeout(resolve, 0));  // blend-shape binds are added after the load
  const { parser } = gltf;
  const json = parser.json;
  const record = json.extensions.VRM;
  const vrm = gltf.userData.vrm;
  const node = (i) => parser.getDependency('node', i);
  const mismatches = [];
  const expect = (ok, what) => ok || mismatches.push(what);
  const counts = {};

  for (const key of ['title', 'version', 'author'])
    expect(vrm.meta[key] === record.meta[key], `meta ${key}: ${vrm.meta[key]} != ${record.meta[key]}`);

  counts.humanBones = 0;
  for (const b of record.humanoid.humanBones) {
    const found = vrm.humanoid.getRawBoneNode(boneName(b.bone));
    expect(found && found === (await node(b.node)), `human bone ${b.bone}: not node ${b.node}`);
    counts.humanBones += found ? 1 : 0;
  }

  counts.expressions = 0;
  counts.binds = 0;
  for (const g of record.blendShapeMaster.blendShapeGroups) {
    const name = presetNames[g.presetName] ?? g.name;
    const expression = vrm.expressionManager.getExpression(name);
    if (!expect(expression, `blend-shape group ${g.presetName}/${g.name}: no expression ${name}`)) continue;
    ++counts.expressions;
    const binds = expression.binds.filter((b) => b.primitives);
    expect(binds.length === (g.binds ?? []).length, `${name}: ${binds.length} binds, the file has ${(g.binds ?? []).length}`);
    for (const [k, want] of (g.binds ?? []).entries()) {
      const got = binds[k];
      if (!got) continue;
      const owners = await Promise.all(json.nodes.flatMap((n, i) => (n.mesh === want.mesh ? [node(i)] : [])));
      const onMesh = got.primitives.every((p) => owners.some((o) => o === p || o.children.includes(p)));
      expect(onMesh && got.index === want.index && near(got.weight, want.weight / 100),
        `${name} bind ${k}: mesh ${want.mesh} shape ${want.index} weight ${want.weight} read as shape ${got.index} weight ${got.weight}`);
      ++counts.binds;
    }
  }

  const springs = vrm.springBoneManager;
  const joints = [...springs.joints];
  counts.springRoots = 0;
  counts.joints = joints.length;
  let expectedJoints = 0;
  for (const g of record.secondaryAnimation.boneGroups) {
    for (const r of g.bones) {
      const root = await node(r);
      root.traverse(() => ++expectedJoints);
      const joint = joints.find((j) => j.bone === root);
      if (!expect(joint, `spring group ${g.comment}: no joint on node ${r}`)) continue;
      ++counts.springRoots;
      const s = joint.settings;
      expect(near(s.stiffness, g.stiffiness) && near(s.dragForce, g.dragForce) && near(s.hitRadius, g.hitRadius) &&
        near(s.gravityPower, g.gravityPower), `spring group ${g.comment}: settings differ`);
      expect(joint.colliderGroups.length === g.colliderGroups.length,
        `spring group ${g.comment}: ${joint.colliderGroups.length} collider groups, the file has ${g.colliderGroups.length}`);
    }
  }
  expect(joints.length === expectedJoints, `${joints.length} spring joints, the file's roots hold ${expectedJoints} nodes`);
  // three-vrm keeps the collider groups the spring groups use.
  const colliders = [...springs.colliders];
  counts.colliders = colliders.length;
  let expectedColliders = 0;
  const used = new Set(record.secondaryAnimation.boneGroups.flatMap((g) => g.colliderGroups));
  for (const g of record.secondaryAnimation.colliderGroups.filter((_, i) => used.has(i))) {
    const owner = await node(g.node);
    for (const c of g.colliders) {
      ++expectedColliders;
      const found = colliders.find((x) => x.parent === owner && near(x.shape.radius, c.radius) &&
        near(x.shape.offset.x, c.offset.x) && near(x.shape.offset.y, c.offset.y) && near(x.shape.offset.z, -c.offset.z));
      expect(found, `collider on node ${g.node} (radius ${c.radius}) not found`);
    }
  }
  expect(colliders.length === expectedColliders, `${colliders.length} colliders, the file has ${expectedColliders}`);

  counts.materials = 0;
  counts.mtoon = 0;
  counts.textures = 0;
  const widthModes = ['none', 'worldCoordinates', 'screenCoordinates'];
  for (const [i, m] of record.materialProperties.entries()) {
    const material = await parser.getDependency('material', i);
    ++counts.materials;
    // three-vrm draws the VRM 0.x unlit shaders with its toon material too, unshaded.
    const toon = m.shader === 'VRM/MToon', unlit = m.shader.startsWith('VRM/Unlit');
    expect(Boolean(material.isMToonMaterial) === (toon || unlit), `material ${m.name}: shader ${m.shader} read as ${material.type}`);
    if (unlit)
      expect(material.transparent === m.shader.includes('Transparent'), `material ${m.name}: transparency differs`);
    if (toon || unlit) {
      counts.mtoon += toon ? 1 : 0;
      const mode = widthModes[m.floatProperties?._OutlineWidthMode ?? 0];
      if (toon) expect(material.outlineWidthMode === mode, `material ${m.name}: outline mode ${material.outlineWidthMode} != ${mode}`);
      for (const [property, slot] of [['_MainTex', 'map'], ['_ShadeTexture', 'shadeMultiplyTexture']]) {
        if (unlit && slot !== 'map') continue;
        const want = m.textureProperties?.[property];
        const got = material[slot]?.userData.textureIndex;
        expect(got === want, `material ${m.name}: ${property} is texture ${got}, the file has ${want}`);
        if (want !== undefined) {
          const image = json.images[json.textures[want].source];
          expect(image.mimeType === 'image/png' && image.bufferView !== undefined,
            `material ${m.name}: texture ${want} is no embedded PNG`);
          ++counts.textures;
        }
      }
    } else if (m.shader === 'VRM_USE_GLTFSHADER') {
      expect(material.isMeshBasicMaterial, `material ${m.name}: the unlit material read as ${material.type}`);
    }
  }
  return { file, counts, mismatches };
}

let failed = false;
for (const file of process.argv.slice(2)) {
  try {
    const result = await check(file);
    failed ||= result.mismatches.length > 0;
    console.log(JSON.stringify(result));
  } catch (error) {
    failed = true;
    console.log(JSON.stringify({ file, error: String(error?.stack ?? error) }));
  }
}
process.exit(failed ? 1 : 0);
