#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/time/Player.h"

namespace engine::test {

// A live scene with a camera at (0, 0, -5) looking along +z and a light shining the same way.
// Renders into a small target and reads it back.
class RenderFixture : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    auto made = RenderTexture::Create(kSize, kSize);
    ASSERT_TRUE(made) << made.error();
    target = *made;
    GameObject& camObject = scene().CreateGameObject("Camera");
    camObject.transform().setPosition({0, 0, -5});
    camera = &camObject.AddComponent<Camera>();
    camera->backgroundColor = {0, 0, 0, 1};
    camera->fieldOfView = 40;
    GameObject& lightObject = scene().CreateGameObject("Light");
    light = &lightObject.AddComponent<Light>();
  }

  Scene& scene() { return player.scene(); }

  // An object with a mesh renderer drawing `mesh` with one material.
  MeshRenderer& AddMesh(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                        const glm::vec3& position = glm::vec3(0)) {
    GameObject& go = scene().CreateGameObject(name);
    go.transform().setPosition(position);
    go.AddComponent<MeshFilter>().sharedMesh = std::move(mesh);
    auto& r = go.AddComponent<MeshRenderer>();
    r.sharedMaterials = {std::move(material)};
    return r;
  }

  static std::shared_ptr<Material> Colored(const char* shader, Color c) {
    auto m = std::make_shared<Material>(ShaderRegistry::Get(shader));
    m->SetColor("_Color", c);
    return m;
  }

  Image Render() {
    Image image;
    auto drawn = camera->Render(*target);
    EXPECT_TRUE(drawn) << drawn.error();
    auto read = target->ReadPixels(image);
    EXPECT_TRUE(read) << read.error();
    return image;
  }

  // Pixel at (x, y) with y counted from the bottom, as screen points are.
  static const uint8_t* AtScreen(const Image& image, int x, int y) { return image.At(x, image.height - 1 - y); }
  static bool IsBackground(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }
  static int CountForeground(const Image& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) n += !IsBackground(image.At(x, y));
    return n;
  }

  Player player;
  std::shared_ptr<RenderTexture> target;
  Camera* camera = nullptr;
  Light* light = nullptr;
};

}  // namespace engine::test
