// VRM interchange: the export of the dressed example avatar (ms), the import of the file it writes
// (ms), and one frame of the loaded VRM avatar (us): its update list with the humanoid pose from its
// animator, two expressions (happy and the vowel a) through the blend-shape proxy, the look-at
// following a moving camera and the spring bones. The example avatar comes from the sample catalogue
// on a loopback server; the file is written to AVS_VRM_DIR (default: the temporary folder) as
// avatar.vrm, where bench/vrm/compare.sh lets three-vrm time its own frame on the same file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <httplib.h>

#include "avatar/Avatar.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/messaging/CommandTable.h"
#include "engine/net/WebClient.h"
#include "engine/render/Camera.h"
#include "scene/AvatarSceneManager.h"
#include "scene/SceneSetup.h"
#include "vrm/VrmExporter.h"
#include "vrm/VrmPlimoRuntime.h"

namespace {

namespace fs = std::filesystem;

const std::string kExample =
    "avatar_f_model,Avatar.prefab;Mouth,mouth_f_0001,mouth_f_0001_01.prefab:Head,head_f_0001,head_f_0001_01.prefab:"
    "Tops,tops_f_0002,tops_f_0002_01.prefab:Bottoms,bottoms_f_0002,bottoms_f_0002_01.prefab:"
    "Body,body_f_0001,body_f_0001_01.prefab:Eye,eye_f_0001_01,eye_f_0001_01_01.prefab:"
    "Hair,hair_f_0002,hair_f_0002.prefab;SetBoneScale:f_Small;SetGender:Female";

struct Lines final : engine::HostBridge {
  std::vector<std::string> lines;
  void sendMessage(const std::string& text) override { lines.push_back(text); }
  void sendCallbackMessage(const std::string&) override {}
};

// The scene with the dressed example avatar loaded from the sample catalogue, once per program.
class Stage {
 public:
  static Stage& Get() {
    static Stage stage;
    return stage;
  }
  bool ok() const { return error.empty(); }
  // Sends the command and runs frames until its answer; returns it.
  std::string Run(const std::string& method, const std::string& argument) {
    const size_t from = bridge->lines.size();
    engine::SendMessage(manager->gameObject(), method, argument);
    for (int frames = 0; frames < 6000; ++frames) {
      for (size_t l = from; l < bridge->lines.size(); ++l)
        if (bridge->lines[l].find(";" + method + ";") != std::string::npos) return bridge->lines[l];
      if (engine::WebClient::Main().busy()) engine::WebClient::Main().WaitForActivity(1.0 / 60);
      player.Step(1.0f / 60.0f);
    }
    return "no answer";
  }

  engine::Player player;
  std::shared_ptr<Lines> bridge = std::make_shared<Lines>();
  avs::AvatarSceneManager* manager = nullptr;
  fs::path vrmFile;
  std::string error;

 private:
  Stage() {
    engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    const char* binary = std::getenv("AVS_BINARY_DIR");
    const fs::path catalogue = fs::path(binary ? binary : "build") / "catalogue";
    if (!fs::exists(catalogue / "Android" / "Android")) {
      error = "no sample catalogue (set AVS_BINARY_DIR to the build folder)";
      return;
    }
    const char* dir = std::getenv("AVS_VRM_DIR");
    vrmFile = fs::path(dir ? dir : fs::temp_directory_path().string()) / "avatar.vrm";
    engine::Settings::Current().cacheFolder = (fs::temp_directory_path() / "avs-bench-vrm-cache").string();
    server_.set_mount_point("/", catalogue.string());
    const int port = server_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
    manager = &avs::SceneSetup::Build(player, bridge);
    for (const auto& [method, argument] :
         {std::pair<std::string, std::string>{"InitAssetBundle",
                                              "http://127.0.0.1:" + std::to_string(port) + "/Android"},
          {"LoadAvatarModel", kExample},
          {"SaveAvatarAsVrm", vrmFile.string()}}) {
      const std::string answer = Run(method, argument);
      if (answer.rfind("Complete;", 0) != 0) {
        error = method + ": " + answer;
        return;
      }
    }
  }
  ~Stage() {
    server_.stop();
    if (serving_.joinable()) serving_.join();
  }
  httplib::Server server_;
  std::thread serving_;
};

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void BM_ExportDressedAvatar(benchmark::State& state) {
  Stage& stage = Stage::Get();
  if (!stage.ok()) return state.SkipWithError(stage.error.c_str());
  const avs::Avatar* avatar = stage.manager->avatar()->current();
  size_t bytes = 0;
  for (auto _ : state) {
    auto file = avs::VrmExporter::Export(*avatar);
    if (!file) return state.SkipWithError(file.error().c_str());
    bytes = file->size();
  }
  state.counters["file_MiB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportDressedAvatar)->Unit(benchmark::kMillisecond);

// frameThread:0 the whole import; frameThread:1 only what a LoadVrmRuntime leaves to the frame
// thread (the model built from the file's read, which a worker does, here outside the timing).
void BM_LoadExportedFile(benchmark::State& state) {
  Stage& stage = Stage::Get();
  if (!stage.ok()) return state.SkipWithError(stage.error.c_str());
  const std::vector<uint8_t> vrm = ReadFile(stage.vrmFile);
  const bool frameThread = state.range(0) == 1;
  for (auto _ : state) {
    engine::Result<engine::GameObject*> root = engine::Fail("not built");
    if (frameThread) {
      state.PauseTiming();
      auto read = avs::VrmPlimoRuntime::ReadFile(vrm, {}, "bench", avs::VrmPlimoRuntime::ReadLimits::FromSettings());
      state.ResumeTiming();
      root = avs::VrmPlimoRuntime::Build(read, "bench", stage.player.scene());
    } else {
      root = avs::VrmPlimoRuntime::Import(vrm, {}, "bench", stage.player.scene());
    }
    if (!root) return state.SkipWithError(root.error().c_str());
    state.PauseTiming();
    stage.player.scene().Destroy(**root);
    stage.player.Step(1.0f / 60.0f);  // the destroyed model goes
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadExportedFile)->Unit(benchmark::kMillisecond)->ArgName("frameThread")->Arg(0)->Arg(1);

// Argument 0: the avatar's whole update list, its animator's state machine posing the humanoid (and
// the tracking, IK and placement slots, idle here). Argument 1: the work three-vrm's vrm.update does,
// the neck and head turned directly as the humanoid pose, then the spring-bone and face slots.
void BM_VrmAvatarFrame(benchmark::State& state) {
  const bool wholeList = state.range(0) == 0;
  Stage& stage = Stage::Get();
  if (!stage.ok()) return state.SkipWithError(stage.error.c_str());
  const std::string answer = stage.Run("LoadVrmRuntime", "file://" + fs::absolute(stage.vrmFile).string());
  if (answer.rfind("Complete;", 0) != 0) return state.SkipWithError(answer.c_str());
  avs::Avatar* avatar = stage.manager->avatar()->current();
  avs::IFacialExpression* face = avatar ? avatar->face() : nullptr;
  engine::Camera* camera = stage.manager->mainCamera();
  if (!face || !camera) return state.SkipWithError("the VRM avatar has no face, or the scene no camera");
  face->SetEmotion(avs::EmotionType::Happy, avs::EmotionSubType::All);
  face->SetGaze(true);
  const glm::vec3 eye = camera->transform().position();
  const engine::HumanoidBoneMap::Bones bones = avatar->animator()->avatar->Resolve(avatar->animator()->transform());
  engine::Transform* neck = bones.Get("neck");
  engine::Transform* head = bones.Get("head");
  const glm::quat neckRest = neck->localRotation(), headRest = head->localRotation();
  avs::IFrameStep* springs = avatar->frame.springBones.get();
  avs::IFrameStep* shapes = avatar->frame.blendShapes.get();
  if (!springs || !shapes) return state.SkipWithError("the VRM avatar lacks its spring-bone or face slot");
  constexpr float dt = 1.0f / 60.0f;
  int64_t frame = 0;
  for (auto _ : state) {
    const float t = float(frame++) * dt;
    face->SetMouthWeight("a", 0.5f + 0.5f * std::sin(6 * t));
    camera->transform().setPosition(eye + glm::vec3(0.4f * std::sin(t), 0.2f * std::sin(1.3f * t), 0));
    if (wholeList) {
      avatar->Update(dt);
      avatar->LateUpdate(dt);
    } else {
      neck->setLocalRotation(neckRest * glm::angleAxis(0.3f * std::sin(2 * t), glm::vec3(0, 1, 0)));
      head->setLocalRotation(headRest * glm::angleAxis(0.25f * std::sin(3 * t), glm::vec3(1, 0, 0)));
      springs->Step(dt);
      shapes->Step(dt);
    }
  }
  benchmark::DoNotOptimize(avatar->transform().position());
}
BENCHMARK(BM_VrmAvatarFrame)->Unit(benchmark::kMicrosecond)->ArgName("threeVrmWork")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
