#pragma once
#include <memory>

#include <glm/vec3.hpp>

#include "engine/render/Mesh.h"

// Simple meshes built in code, wound clockwise (the engine's front faces), with normals and UVs.
namespace engine::primitives {

// A box centred on the origin.
std::shared_ptr<Mesh> Box(const glm::vec3& size);
// A quad in the x-y plane facing -z (towards a camera on the -z side looking along +z).
std::shared_ptr<Mesh> Quad(float width, float height);
// A UV sphere: `segments` around, `rings` from pole to pole (2 * segments * (rings - 1) triangles).
std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings);
// An upright column of `rings` + 1 vertex rings along y from 0 to `height` (for skinning).
std::shared_ptr<Mesh> Column(float radius, float height, int segments, int rings);

}  // namespace engine::primitives
