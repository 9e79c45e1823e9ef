/*
 * Both overloads forward to ImageBlit: a null material pointer with pass 0 is the plain copy,
 * otherwise the material's cached resolved values are passed.
 */
#include "engine/render/Graphics.h"

#include "engine/render/ResolvedMaterial.h"
#include "engine/render/gl/ImageBlit.h"

namespace engine {

bool Graphics::Blit(RenderTexture& source, RenderTexture& destination) {
  return ImageBlit(source, destination, nullptr, 0);
}

bool Graphics::Blit(RenderTexture& source, RenderTexture& destination, const Material& material, int pass) {
  return ImageBlit(source, destination, &material.Resolved(), pass);
}

}  // namespace engine
