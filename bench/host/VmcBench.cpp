// VMC input: one packet parsed and applied (the receiving thread's work, then the scene's), and the
// post queue alone; nanoseconds and heap allocations per packet or call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <string>

#include <httplib.h>
#include <lo/lo.h>

#include "bench/support/AllocationCounter.h"
#include "avatar/AvatarManager.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/messaging/CommandTable.h"
#include "engine/net/WebClient.h"
#include "host/PostQueue.h"
#include "host/include/avatar_scene.h"
#include "host/vmc/VmcReceiver.h"
#include "scene/AvatarSceneManager.h"
#include "scene/SceneSetup.h"

// liblo allocates with malloc, which the operator-new counter does not see: this program counts
// malloc calls too (glibc's own allocator underneath).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);
// Atomic because any thread may allocate, the HTTP server's included. It is constant-initialised,
// so calls made before the program's dynamic initialisers run are counted correctly.
static std::atomic<uint64_t> mallocCalls{0};
// Replaces the C library's function for the whole program. The block still comes from glibc's
// allocator, so the ordinary free releases it, and counting allocates nothing, so there is no
// recursion.
extern "C" void* malloc(size_t size) {
  ++mallocCalls;
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  ++mallocCalls;
  return __libc_calloc(count, size);
}
// Counts one per call, whether the block grows in place, moves or is new.
extern "C" void* realloc(void* p, size_t size) {
  ++mallocCalls;
  return __libc_realloc(p, size);
}

namespace {

struct NullBridge final : engine::HostBridge {
  void sendMessage(const std::string&) override {}
  void sendCallbackMessage(const std::string&) override {}
};

// Keeps the sent lines so that the avatar benchmark can wait for the answer to a command; callback
// messages are dropped.
struct Lines final : engine::HostBridge {
  std::vector<std::string> lines;
  void sendMessage(const std::string& text) override { lines.push_back(text); }
  void sendCallbackMessage(const std::string&) override {}
};

// A semicolon ends the model's pair, colons separate the parts, and each part has three
// comma-separated fields. The literals are joined as they stand, so each separator has to stay
// inside the quotes.
const std::string kExample =
    "avatar_f_model,Avatar.prefab;Mouth,mouth_f_0001,mouth_f_0001_01.prefab:Head,head_f_0001,head_f_0001_01.prefab:"
    "Tops,tops_f_0002,tops_f_0002_01.prefab:Bottoms,bottoms_f_0002,bottoms_f_0002_01.prefab:"
    "Body,body_f_0001,body_f_0001_01.prefab:Eye,eye_f_0001_01,eye_f_0001_01_01.prefab:Hair,hair_f_0002,hair_f_0002.prefab";

// The malloc baseline for ReportAllocations, shared by all benchmarks here: each sets it again
// just before its loop, or its setup would be charged to the operations. The operator-new baseline
// is passed as an argument instead.
uint64_t mallocsBefore = 0;

// Heap allocations per operation: through operator new, and all malloc calls (operator new's included).
void ReportAllocations(benchmark::State& state, uint64_t before) {
  const double n = static_cast<double>(state.iterations());
  state.counters["allocs/op"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / n);
  state.counters["mallocs/op"] = benchmark::Counter(static_cast<double>(mallocCalls.load() - mallocsBefore) / n);
}

// Takes ownership of the bundle: it and the messages in it are freed before returning, so the
// caller must not touch them again.
std::string Serialise(lo_bundle bundle) {
  size_t size = 0;
  // With a null destination liblo allocates the buffer itself with malloc and stores its length in
  // size, hence the plain free below.
  void* data = lo_bundle_serialise(bundle, nullptr, &size);
  // The length is passed because OSC pads strings with zero bytes; a copy up to the first zero
  // would cut the packet short.
  std::string bytes(static_cast<const char*>(data), size);
  std::free(data);
  lo_bundle_free_recursive(bundle);
  return bytes;
}

// A tracker's frame: the root, the head, five blend values and Apply, in one bundle.
std::string TrackerFrame() {
  lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
  lo_message root = lo_message_new();
  // The type string has to match the arguments, one string and seven floats: a position x, y, z,
  // then a rotation quaternion x, y, z, w. Here the rotation is the identity.
  lo_message_add(root, "sfffffff", "root", 0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  lo_bundle_add_message(bundle, "/VMC/Ext/Root/Pos", root);
  lo_message head = lo_message_new();
  lo_message_add(head, "sfffffff", "Head", 0.0f, 0.08f, 0.0f, 0.05f, 0.13f, 0.0f, 0.99f);
  lo_bundle_add_message(bundle, "/VMC/Ext/Bone/Pos", head);
  for (const char* name : {"jawOpen", "mouthFunnel", "eyeBlinkLeft", "eyeBlinkRight", "mouthSmileLeft"}) {
    lo_message m = lo_message_new();
    lo_message_add(m, "sf", name, 0.4f);
    lo_bundle_add_message(bundle, "/VMC/Ext/Blend/Val", m);
  }
  // No arguments, and last on purpose: in VMC the blend values sent before it take effect on
  // Apply.
  lo_bundle_add_message(bundle, "/VMC/Ext/Blend/Apply", lo_message_new());
  return Serialise(bundle);
}

void BM_VmcPacketParsedAndApplied(benchmark::State& state) {
  // An empty sink, so that writing log text is not part of the measured time.
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  engine::Player player;
  avs::SceneSetup::Build(player, std::make_shared<NullBridge>());
  avs::PostQueue queue;
  avs::VmcReceiver receiver(queue);
  const std::string packet = TrackerFrame();
  const auto* data = reinterpret_cast<const uint8_t*>(packet.data());
  mallocsBefore = mallocCalls.load();
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    // Both halves run on this one thread, one after the other, so the time is their sum with no
    // hand-over between threads. Draining in each iteration also keeps the queue from growing.
    receiver.HandleDatagram(data, packet.size());
    queue.Drain(player.scene());
  }
  ReportAllocations(state, before);
  state.counters["bytes"] = static_cast<double>(packet.size());
}
BENCHMARK(BM_VmcPacketParsedAndApplied);

// The same packet with the example avatar current and tracking on: the commands reach its tracker,
// eyes, mouth and face. Needs the sample catalogue (AVS_BINARY_DIR names the build folder).
void BM_VmcPacketOnTheExampleAvatar(benchmark::State& state) {
  const char* binary = std::getenv("AVS_BINARY_DIR");
  const std::filesystem::path catalogue = std::filesystem::path(binary ? binary : "build") / "catalogue";
  // Checked before the server thread exists, so the early return leaves nothing to stop or join.
  if (!std::filesystem::exists(catalogue / "Android" / "Android")) {
    state.SkipWithError("no sample catalogue (set AVS_BINARY_DIR to the build folder)");
    return;
  }
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  const std::filesystem::path cache = std::filesystem::temp_directory_path() / "avs-bench-vmc-cache";
  // Starts from an empty cache, so files left by an earlier run cannot stand in for the downloads.
  std::filesystem::remove_all(cache);
  engine::Settings::Current().cacheFolder = cache.string();
  httplib::Server server;
  server.set_mount_point("/", catalogue.string());
  // The system picks a free port, so parallel runs do not collide; the number goes into the
  // address sent with InitAssetBundle.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();

  engine::Player player;
  auto bridge = std::make_shared<Lines>();
  avs::AvatarSceneManager& manager = avs::SceneSetup::Build(player, bridge);
  // Frames until a line of `method` arrives.
  auto framesUntil = [&](const std::string& method) {
    // Searches all lines so far, not just new ones, so each method can be awaited only once. The
    // semicolons on both sides keep a longer name from matching.
    auto arrived = [&] {
      for (const auto& line : bridge->lines)
        if (line.find(";" + method + ";") != std::string::npos) return true;
      return false;
    };
    // Gives up after 6000 frames, 100 seconds of scene time, without an error; a load that failed
    // shows later in the benchmark's label.
    for (int frames = 0; !arrived() && frames < 6000; ++frames) {
      // While a transfer is open the loop waits for the network; otherwise it could run through
      // its 6000 frames before the files arrive.
      if (engine::WebClient::Main().busy()) engine::WebClient::Main().WaitForActivity(1.0 / 60);
      player.Step(1.0f / 60.0f);
    }
  };
  engine::SendMessage(manager.gameObject(), "InitAssetBundle", "http://127.0.0.1:" + std::to_string(port) + "/Android");
  framesUntil("InitAssetBundle");
  engine::SendMessage(manager.gameObject(), "LoadAvatarModel", kExample);
  framesUntil("LoadAvatarModel");
  engine::SendMessage(manager.gameObject(), "SetTrackerActive", std::string_view("true"));
  player.Step(1.0f / 60.0f);

  avs::PostQueue queue;
  avs::VmcReceiver receiver(queue);
  const std::string packet = TrackerFrame();
  const auto* data = reinterpret_cast<const uint8_t*>(packet.data());
  receiver.HandleDatagram(data, packet.size());
  queue.Drain(player.scene());  // the first emotion change is posted once only
  // Read after loading and the first packet, since the server's and the loader's malloc calls go
  // into the same counter.
  mallocsBefore = mallocCalls.load();
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    receiver.HandleDatagram(data, packet.size());
    queue.Drain(player.scene());
  }
  ReportAllocations(state, before);
  // Without a current avatar the commands would have nothing to move and the figures would look
  // too good, so the result says which case was measured.
  state.SetLabel(manager.avatar() && manager.avatar()->current() ? "avatar" : "NO AVATAR");
  server.stop();
  // The server has to be stopped first, or the join would wait for ever; a thread destroyed while
  // still joinable would end the program.
  serving.join();
  std::filesystem::remove_all(cache);
}
BENCHMARK(BM_VmcPacketOnTheExampleAvatar);

void BM_VmcPacketParsedOnly(benchmark::State& state) {
  avs::PostQueue queue;
  avs::VmcReceiver receiver(queue);
  const std::string packet = TrackerFrame();
  const auto* data = reinterpret_cast<const uint8_t*>(packet.data());
  mallocsBefore = mallocCalls.load();
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    receiver.HandleDatagram(data, packet.size());
    // This form of Drain hands each command to a callback instead of a scene, so the difference
    // from BM_VmcPacketParsedAndApplied is the scene's share.
    queue.Drain([](std::string_view, std::string_view, const char* a) { benchmark::DoNotOptimize(a); });
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_VmcPacketParsedOnly);

void BM_PostQueuePostAndDrain(benchmark::State& state) {
  engine::Player player;
  avs::SceneSetup::Build(player, std::make_shared<NullBridge>());
  avs::PostQueue queue;
  mallocsBefore = mallocCalls.load();
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    queue.Post(avs::SceneSetup::kManagerName, "SetMouthWeight_A", "0.42");
    queue.Drain(player.scene());
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_PostQueuePostAndDrain);

// The C interface's round trip: a posted Echo, the frame that runs it, and its line back.
void BM_CInterfaceEchoRoundTrip(benchmark::State& state) {
  int lines = 0;
  // The lambda captures nothing, so it converts to a plain C function pointer; the count is
  // reached through the user pointer and has to outlive the scene.
  avs_scene* scene = avs_scene_create(nullptr, [](void* user, const char*) { ++*static_cast<int*>(user); }, nullptr, &lines);
  mallocsBefore = mallocCalls.load();
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    avs_scene_post(scene, "AvatarSceneManager", "Echo", "x");
    avs_scene_step(scene, 1.0f / 60);
  }
  // Reported before the scene is destroyed, so that teardown is not counted.
  ReportAllocations(state, before);
  avs_scene_destroy(scene);
  // Each iteration has to give exactly one line: 500 iterations with 499 lines, or 501, mark the
  // run as failed.
  if (lines != static_cast<int>(state.iterations())) state.SkipWithError("lines missing");
}
BENCHMARK(BM_CInterfaceEchoRoundTrip);

}  // namespace

BENCHMARK_MAIN();
