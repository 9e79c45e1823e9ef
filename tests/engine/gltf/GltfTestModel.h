/*
 * Builds one glTF document in memory through GltfBuilder: a four-vertex quad skinned to two
 * joints, with a blend shape, an image, a material and an unrecognised extension. TestDocument
 * takes geometry from QuadMesh and bytes from FakePng. Its order of calls matters, because the
 * index returned by one Add call is what a later call needs to refer to that item.
 */
#pragma once
// A small skinned, morphing, textured model built in code, shared by the glTF tests and the fuzz
// seed writer.
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/gltf/GltfBuilder.h"

namespace engine::test {

inline GltfMeshData QuadMesh() {
  GltfMeshData m;
  m.name = "quad";
  m.positions = {{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.25f}, {0, 1, 0.25f}};
  m.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  m.tangents = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
  m.uv0 = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // These values index the skin's joint list, not the document's nodes: 0 is hips and 1 is spine.
  // The last vertex is split evenly between both, so blending of joints is exercised as well.
  m.joints = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
  m.weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}};
  m.subMeshes = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
  GltfMeshData::BlendShape smile;
  smile.name = "Mouth.a";
  // One offset for each position, in the same order; zero entries keep vertices 0 and 3 in place.
  smile.deltaPositions = {{0, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.2f}, {0, 0, 0}};
  m.blendShapes.push_back(smile);
  return m;
}

// Fake but stable image bytes: the document only stores them.
inline std::vector<uint8_t> FakePng() { return {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3, 4}; }

inline GltfDocument TestDocument() {
  GltfBuilder b;
  int root = b.AddNode("root", {});
  GltfPose hipsPose;
  hipsPose.position = {0, 1, 0.25f};
  hipsPose.rotation = glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(0.2f, 1, 0.3f)));
  int hips = b.AddNode("hips", hipsPose, root);
  GltfPose spinePose;
  spinePose.position = {0, 0.2f, 0};
  spinePose.scale = {1, 2, 1};
  int spine = b.AddNode("spine", spinePose, hips);
  int image = b.AddImage("skin_tex", FakePng());
  GltfDocument::Sampler sampler;
  sampler.magFilter = 9729;
  int texture = b.AddTexture(image, b.AddSampler(sampler), "skin_tex");
  GltfDocument::Material material;
  material.name = "skin";
  material.baseColorFactor = {1, 0.8, 0.7, 1};
  material.baseColorTexture.index = texture;
  material.extras = {{"shader", "Plimo/Skin"}};
  b.AddMaterial(material);
  int mesh = b.AddMesh(QuadMesh());
  glm::mat4 ibm0 = glm::inverse(glm::translate(glm::mat4(1), glm::vec3(0, 1, 0.25f)));
  // The spine's bind height is the sum of both node offsets, 1 + 0.2 = 1.2.
  glm::mat4 ibm1 = glm::inverse(glm::translate(glm::mat4(1), glm::vec3(0, 1.2f, 0.25f)));
  std::vector<glm::mat4> ibms{ibm0, ibm1};
  int skin = b.AddSkin("skin", {hips, spine}, ibms, hips);
  int body = b.AddNode("mesh_body", {}, root);
  b.node(body).mesh = mesh;
  b.node(body).skin = skin;
  b.node(body).extras = {{"components", {{{"type", "SkinnedMeshRenderer"}, {"enabled", true}}}}};
  // The value needs more than 32 bits, so a reader that narrows integers would change it.
  b.node(root).extensions = {{"EXT_unknown_thing", {{"value", 12345678901234}}}};
  b.document().extensionsUsed.push_back("EXT_unknown_thing");
  return b.Finish();
}

}  // namespace engine::test
