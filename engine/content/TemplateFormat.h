#pragma once

namespace engine {

// The JSON keys of a model template's extras (shared by the reader and the writer).
//   node.extras     = {"active": false, "components": [component, ...]}
//   component       = {"type": "SkinnedMeshRenderer", "enabled": true, "fields": {...}}
//   material.extras = {"shader": "Avatar/Skin", "renderQueue": 2450,
//                      "floats": {"_Cutoff": 0.5}, "colors": {"_Color": [r, g, b, a]},
//                      "vectors": {"_Offset": [x, y, z, w]}, "textures": {"_MainTex": "skin_tex"},
//                      "textureTransforms": {"_MainTex": [scaleX, scaleY, offsetX, offsetY]},
//                      "keywords": ["_ALPHATEST_ON"], "tags": {"RenderType": "TransparentCutout"}}
// Object references in component fields are node indexes; asset references are AssetReference
// objects ({"mesh": "body"}, ...).
struct TemplateFormat {
  static constexpr const char* Active = "active";
  static constexpr const char* Components = "components";
  static constexpr const char* Type = "type";
  static constexpr const char* Enabled = "enabled";
  static constexpr const char* Fields = "fields";

  static constexpr const char* Shader = "shader";
  static constexpr const char* RenderQueue = "renderQueue";
  static constexpr const char* Floats = "floats";
  static constexpr const char* Colors = "colors";
  static constexpr const char* Vectors = "vectors";
  static constexpr const char* Textures = "textures";
  static constexpr const char* TextureTransforms = "textureTransforms";
  static constexpr const char* Keywords = "keywords";
  static constexpr const char* Tags = "tags";
};

}  // namespace engine
