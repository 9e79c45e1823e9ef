#pragma once

namespace engine {

class Texture;

// Small GL state helpers shared by cameras and image effects.
namespace gl_state {

// Blend factors by their numbers (0 zero ... 10 one minus source alpha); (1, 0) switches blending off.
void SetBlend(int source, int destination);
// 0 none, 1 front, 2 back (front faces wind clockwise).
void SetCull(int mode);
// Binds `texture` (or a 1x1 white, or black, texture when it is null or empty) to `unit`.
void BindTexture(int unit, Texture* texture, bool blackWhenMissing = false);
// A vertex array with no attributes (full-screen triangles).
unsigned EmptyVertexArray();

}  // namespace gl_state
}  // namespace engine
