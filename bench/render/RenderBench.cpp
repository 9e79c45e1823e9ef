// Rendering costs for one avatar-sized mesh: about 20k triangles, 60 bones, 12 blend shapes.
//   CPU per frame: blend shapes, skinning, both (the skinned renderer's per-frame vertex work);
//   GPU at 1024 x 1024: drawing the skinned and the same mesh static, read-back, PNG encoding.
// Prints the GL renderer in use. Allocation counters are per iteration, after warm-up.
#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "bench/support/AllocationCounter.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/Png.h"
#include "engine/render/PngEncoder.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderToPng.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Skinning.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/GpuFence.h"
#include "engine/time/Player.h"

namespace {

using namespace engine;

constexpr int kBones = 60;
constexpr int kShapes = 12;
constexpr int kActiveShapes = 4;
constexpr float kHeight = 1.6f;

// A body-sized sphere stretched to 1.6 m, weighted to a chain of 60 bones along y (two bones per
// vertex), with 12 dense blend shapes.
std::shared_ptr<Mesh> AvatarMesh() {
  auto mesh = primitives::Sphere(0.5f, 128, 80);  // 20224 triangles, 10449 vertices
  for (auto& p : mesh->positions) p = glm::vec3(p.x * 0.6f, (p.y + 0.5f) * kHeight, p.z * 0.4f);
  const float step = kHeight / (kBones - 1);
  for (int b = 0; b < kBones; ++b)
    mesh->bindPoses.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(0, -b * step, 0)));
  for (const auto& p : mesh->positions) {
    const float f = std::clamp(p.y / step, 0.0f, kBones - 1.001f);
    BoneWeight w;
    w.bone[0] = static_cast<int>(f);
    w.bone[1] = w.bone[0] + 1;
    w.weight[1] = f - std::floor(f);
    w.weight[0] = 1 - w.weight[1];
    mesh->boneWeights.push_back(w);
  }
  for (int s = 0; s < kShapes; ++s) {
    BlendShape shape{"Shape" + std::to_string(s), {BlendShapeFrame{}}};
    for (size_t v = 0; v < mesh->vertexCount(); ++v)
      shape.frames[0].deltaPositions.push_back(glm::vec3(0.01f * std::sin(v * 0.1f + s), 0, 0.01f));
    mesh->blendShapes.push_back(std::move(shape));
  }
  return mesh;
}

struct Avatar {
  Player player;
  SkinnedMeshRenderer* skin = nullptr;
  MeshRenderer* still = nullptr;
  std::vector<Transform*> bones;
  Camera* camera = nullptr;
  std::shared_ptr<RenderTexture> target;

  Avatar() {
    Scene& scene = player.scene();
    auto mesh = AvatarMesh();
    auto material = std::make_shared<Material>(ShaderRegistry::Get("VRM/MToon"));
    material->EnableKeyword("MTOON_OUTLINE_WIDTH_WORLD");
    material->SetFloat("_OutlineWidth", 0.2f);
    GameObject& root = scene.CreateGameObject("Avatar");
    Transform* parent = &root.transform();
    for (int b = 0; b < kBones; ++b) {
      GameObject& bone = scene.CreateGameObject("Bone" + std::to_string(b), parent);
      bone.transform().setLocalPosition({0, b == 0 ? 0 : kHeight / (kBones - 1), 0});
      bones.push_back(&bone.transform());
      parent = &bone.transform();
    }
    skin = &scene.CreateGameObject("Body", &root.transform()).AddComponent<SkinnedMeshRenderer>();
    skin->sharedMesh = mesh;
    skin->sharedMaterials = {material};
    skin->bones.assign(bones.begin(), bones.end());
    GameObject& still_ = scene.CreateGameObject("Still");
    still_.AddComponent<MeshFilter>().sharedMesh = mesh;
    still = &still_.AddComponent<MeshRenderer>();
    still->sharedMaterials = {material};
    GameObject& cam = scene.CreateGameObject("Camera");
    cam.transform().setPosition({0, 0.8f, -3});
    camera = &cam.AddComponent<Camera>();
    camera->fieldOfView = 40;
    scene.CreateGameObject("Light").AddComponent<Light>();
    auto made = RenderTexture::Create(1024, 1024);
    if (made)
      target = *made;
    else
      std::fprintf(stderr, "%s\n", made.error().c_str());
  }

  // A new pose and new weights each frame, so nothing is skipped as unchanged.
  void Animate(int frame) {
    for (int b = 1; b < kBones; ++b)
      bones[b]->setLocalRotation(glm::angleAxis(0.01f * std::sin(frame * 0.1f + b), glm::vec3(0, 0, 1)));
    for (int s = 0; s < kActiveShapes; ++s) skin->SetBlendShapeWeight(s, static_cast<float>((frame * 7 + s * 25) % 100));
  }
};

Avatar& TheAvatar() {
  static Avatar avatar;
  return avatar;
}

void CountAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / state.iterations());
}

void BM_BlendShapes(benchmark::State& state) {
  auto mesh = AvatarMesh();
  float weights[kShapes] = {30, 60, 90, 45};
  std::vector<glm::vec3> positions, normals;
  ApplyBlendShapes(*mesh, mesh->normals, weights, kShapes, positions, normals);
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    ApplyBlendShapes(*mesh, mesh->normals, weights, kShapes, positions, normals);
    benchmark::DoNotOptimize(positions.data());
  }
  CountAllocations(state, before);
  state.SetLabel(std::to_string(mesh->vertexCount()) + " vertices, " + std::to_string(kActiveShapes) + " of " +
                 std::to_string(kShapes) + " shapes active");
}
BENCHMARK(BM_BlendShapes)->Unit(benchmark::kMicrosecond);

void BM_Skinning(benchmark::State& state) {
  auto mesh = AvatarMesh();
  std::vector<glm::mat4> bones(kBones);
  for (int b = 0; b < kBones; ++b) bones[b] = glm::rotate(glm::mat4(1.0f), 0.01f * b, glm::vec3(0, 0, 1));
  std::vector<glm::vec3> positions = mesh->positions, normals = mesh->normals;
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    positions.assign(mesh->positions.begin(), mesh->positions.end());
    normals.assign(mesh->normals.begin(), mesh->normals.end());
    SkinVertices(*mesh, bones.data(), bones.size(), glm::mat4(1.0f), positions, normals);
    benchmark::DoNotOptimize(positions.data());
  }
  CountAllocations(state, before);
  state.SetLabel(std::to_string(kBones) + " bones, 2 per vertex");
}
BENCHMARK(BM_Skinning)->Unit(benchmark::kMicrosecond);

// The renderer's whole per-frame vertex work: pose read from the bones, blend shapes, skinning.
void BM_SkinnedRendererUpdate(benchmark::State& state) {
  Avatar& a = TheAvatar();
  int frame = 0;
  a.Animate(frame++);
  a.skin->UpdateSkin();
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    a.Animate(frame++);
    a.skin->UpdateSkin();
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_SkinnedRendererUpdate)->Unit(benchmark::kMicrosecond);

// The avatar, or null with the benchmark skipped when there is no GL context to draw with.
Avatar* Drawable(benchmark::State& state) {
  Avatar& a = TheAvatar();
  if (a.target) return &a;
  state.SkipWithError("no GL context");
  return nullptr;
}

// A file of this process for the pictures a benchmark writes.
std::string PicturePath() {
  return std::filesystem::temp_directory_path() / ("avs_bench_picture_" + std::to_string(::getpid()) + ".png");
}

void RenderLoop(benchmark::State& state, bool skinned) {
  Avatar* drawable = Drawable(state);
  if (!drawable) return;
  Avatar& a = *drawable;
  a.skin->setEnabled(skinned);
  a.still->setEnabled(!skinned);
  Image image;
  int frame = 0;
  (void)a.camera->Render(*a.target);
  (void)a.target->ReadPixels(image);  // waits for the GPU
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    a.Animate(frame++);
    if (auto drawn = a.camera->Render(*a.target); !drawn) state.SkipWithError(drawn.error().c_str());
    (void)a.target->ReadPixels(image);
  }
  CountAllocations(state, before);
  state.SetLabel((*GlContext::Acquire())->renderer());
  a.skin->setEnabled(true);
  a.still->setEnabled(true);
}

// Draw + read-back at 1024 x 1024 (read-back included: it waits for the draw to finish).
void BM_RenderSkinned1024(benchmark::State& state) { RenderLoop(state, true); }
void BM_RenderStatic1024(benchmark::State& state) { RenderLoop(state, false); }
BENCHMARK(BM_RenderSkinned1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderStatic1024)->Unit(benchmark::kMillisecond);

void BM_ReadBack1024(benchmark::State& state) {
  Avatar* drawable = Drawable(state);
  if (!drawable) return;
  Avatar& a = *drawable;
  Image image;
  (void)a.target->ReadPixels(image);
  for (auto _ : state) (void)a.target->ReadPixels(image);
}
BENCHMARK(BM_ReadBack1024)->Unit(benchmark::kMillisecond);

// The avatar drawn and read back into `image`; false, with the benchmark skipped, without a GL context.
bool DrawnPicture(benchmark::State& state, Image& image) {
  Avatar* a = Drawable(state);
  if (!a) return false;
  (void)a->camera->Render(*a->target);
  (void)a->target->ReadPixels(image);
  return true;
}

void BM_EncodePng1024(benchmark::State& state) {
  Image image;
  if (!DrawnPicture(state, image)) return;
  std::vector<uint8_t> bytes;
  for (auto _ : state) benchmark::DoNotOptimize(EncodePng(image, bytes).ok());
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_EncodePng1024)->Unit(benchmark::kMillisecond);

// The same with one encoder kept from picture to picture, as the picture writer keeps it, in up
// to 1, 4 or 8 strips at once (the writer's default is 8).
void BM_PngEncoderWarm1024(benchmark::State& state) {
  Image image;
  if (!DrawnPicture(state, image)) return;
  PngEncoder encoder(PngEncoder::Options{static_cast<int>(state.range(0)), 64});
  std::vector<uint8_t> bytes;
  benchmark::DoNotOptimize(encoder.Encode(image, bytes).ok());
  for (auto _ : state) benchmark::DoNotOptimize(encoder.Encode(image, bytes).ok());
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PngEncoderWarm1024)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// A whole picture as avatar-host's #render and captures take it: draw, read-back, PNG encoding and
// the file write, at 1024 x 1024.
void BM_Picture1024(benchmark::State& state) {
  Avatar* drawable = Drawable(state);
  if (!drawable) return;
  Avatar& a = *drawable;
  const std::string path = PicturePath();
  for (auto _ : state)
    if (auto written = RenderToPng(a.player.scene(), path, 1024, 1024); !written)
      state.SkipWithError(written.error().c_str());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_Picture1024)->Unit(benchmark::kMillisecond);

// The frame thread's share of a picture as a capture takes it: in the frame of the picture the
// draw calls (RenderToPngAsync returns while the driver's command thread and the software
// rasteriser may still be drawing) and the waiter's first Pump, and on a later frame the read-back
// of the finished picture (PictureWriter::Pump). The frames in between, which give the driver
// time, and the wait for the file are left out.
void BM_PictureFrameThread1024(benchmark::State& state) {
  Avatar* drawable = Drawable(state);
  if (!drawable) return;
  Avatar& a = *drawable;
  const std::string path = PicturePath();
  PictureWriter& writer = PictureWriter::Shared();
  double draw = 0;
  double read = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto job = RenderToPngAsync(a.player.scene(), path, 1024, 1024);
    if (!job) state.SkipWithError(job.error().c_str());
    writer.Pump();
    const auto drawn = Clock::now();
    state.PauseTiming();
    if (auto fence = GpuFence::Insert()) fence->Wait();  // the frames in between
    state.ResumeTiming();
    const auto readFrom = Clock::now();
    writer.Pump();
    const auto readTo = Clock::now();
    state.PauseTiming();
    if (job) (*job)->Wait();
    state.ResumeTiming();
    draw += std::chrono::duration<double, std::milli>(drawn - start).count();
    read += std::chrono::duration<double, std::milli>(readTo - readFrom).count();
  }
  state.counters["draw_ms"] = draw / static_cast<double>(state.iterations());
  state.counters["readback_ms"] = read / static_cast<double>(state.iterations());
  std::filesystem::remove(path);
}
BENCHMARK(BM_PictureFrameThread1024)->Unit(benchmark::kMillisecond);

// Where a whole picture's time goes, stage by stage: the draw calls, the wait for the driver to
// take them and rasterise (of which "command": until the fence call returns, i.e. until the driver's
// command thread has worked through the draw calls), the read-back, and PNG encoding with the file
// write on the writer's threads.
void BM_PictureStages1024(benchmark::State& state) {
  Avatar* drawable = Drawable(state);
  if (!drawable) return;
  Avatar& a = *drawable;
  const std::string path = PicturePath();
  PictureWriter& writer = PictureWriter::Shared();
  double t[4] = {0, 0, 0, 0};  // draw, raster, read, png_file in milliseconds
  double command = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto s0 = Clock::now();
    auto job = RenderToPngAsync(a.player.scene(), path, 1024, 1024);
    if (!job) {
      state.SkipWithError(job.error().c_str());
      break;
    }
    writer.Pump();
    const auto s1 = Clock::now();
    auto fence = GpuFence::Insert();
    command += std::chrono::duration<double, std::milli>(Clock::now() - s1).count();
    if (fence) fence->Wait();
    const auto s2 = Clock::now();
    writer.Pump();
    const auto s3 = Clock::now();
    (*job)->Wait();
    const auto s4 = Clock::now();
    t[0] += std::chrono::duration<double, std::milli>(s1 - s0).count();
    t[1] += std::chrono::duration<double, std::milli>(s2 - s1).count();
    t[2] += std::chrono::duration<double, std::milli>(s3 - s2).count();
    t[3] += std::chrono::duration<double, std::milli>(s4 - s3).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["draw"] = t[0] / n;
  state.counters["raster"] = t[1] / n;
  state.counters["command"] = command / n;
  state.counters["read"] = t[2] / n;
  state.counters["png_file"] = t[3] / n;
  std::filesystem::remove(path);
}
BENCHMARK(BM_PictureStages1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (auto gl = GlContext::Acquire())
    std::printf("GL renderer: %s (%s, %s platform)\n", (*gl)->renderer().c_str(), (*gl)->version().c_str(),
                (*gl)->platform().c_str());
  else
    std::printf("GL unavailable: %s\n", gl.error().c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
