#pragma once

namespace engine {

class RenderTexture;
struct ResolvedMaterial;

// One full-picture draw of `source` into `destination` through an image program: the material's
// bloom or cut-out program (with `pass`), or a plain copy when `material` is null or of any other
// shader. False when rendering is unavailable or GL reported an error.
bool ImageBlit(RenderTexture& source, RenderTexture& destination, const ResolvedMaterial* material, int pass);

}  // namespace engine
