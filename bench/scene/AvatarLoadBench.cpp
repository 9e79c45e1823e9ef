// Avatar descriptions: parsing the example (µs), and a whole LoadAvatarModel of it from the sample
// catalogue on a loopback server (ms, frames, the longest frame, peak memory), beside a bare libcurl
// fetch of the same bundles from the same server (the floor a cold load is measured against). Each
// timed load starts once the initialisation before it, with the lazy assets it starts, has settled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <httplib.h>
#include <sys/socket.h>

#include "bench/support/AllocationCounter.h"
#include "common/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/messaging/CommandTable.h"
#include "engine/net/WebClient.h"
#include "scene/AvatarSceneManager.h"
#include "scene/SceneSetup.h"

namespace {

const std::string kExample =
    "avatar_f_model,Avatar.prefab;Mouth,mouth_f_0001,mouth_f_0001_01.prefab:Head,head_f_0001,head_f_0001_01.prefab:"
    "Tops,tops_f_0002,tops_f_0002_01.prefab:Bottoms,bottoms_f_0002,bottoms_f_0002_01.prefab:"
    "Body,body_f_0001,body_f_0001_01.prefab:Eye,eye_f_0001_01,eye_f_0001_01_01.prefab:"
    "Hair,hair_f_0002,hair_f_0002.prefab;SetBoneScale:f_Small;SetGender:Female;SetAvatarActive:false";

struct LastLine final : engine::HostBridge {
  std::vector<std::string> lines;
  void sendMessage(const std::string& text) override { lines.push_back(text); }
  void sendCallbackMessage(const std::string&) override {}
};

void BM_ParseExampleDescription(benchmark::State& state) {
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  engine::Player player;
  auto& manager = avs::SceneSetup::Build(player, std::make_shared<LastLine>());
  auto* updater = manager.gameObject().GetComponent<avs::AvatarUpdateController>();
  for (auto _ : state) {
    auto c = updater->ParseCommand(kExample, avs::AvatarUpdateCommand::Type::LoadAvatar, 0);
    benchmark::DoNotOptimize(c);
    c->ReleaseTickets();
  }
}
BENCHMARK(BM_ParseExampleDescription)->Unit(benchmark::kMicrosecond);

// A frame's cost: Player::Step alone (without the waits between frames), plus the commands sent
// since the frame before, which a host runs on the frame thread just before the step. By the wall
// clock and by the frame thread's own CPU time (which a busy machine's preemption leaves out).
struct FrameCost {
  double wall = 0;
  double cpu = 0;
};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// AVS_BENCH_TIMELINE=1 prints every frame and every log line with a time stamp on stderr (the
// stamps are CLOCK_MONOTONIC seconds, as `perf record -k CLOCK_MONOTONIC` gives its samples).
bool Timeline() {
  static const bool on = std::getenv("AVS_BENCH_TIMELINE") != nullptr;
  return on;
}

// The longest frame seen by FramesUntil since the last Reset, and its index in its run of frames.
struct LongestFrame {
  FrameCost cost;
  int index = 0;
  void Reset() { *this = {}; }
};
LongestFrame longest;
FrameCost sentSinceLastFrame;  // commands run since the last frame

bool IsAnswerTo(const std::string& line, const char* method) {
  return line.find(std::string(";AvatarSceneManager;") + method + ";") != std::string::npos;
}

// AVS_BENCH_FRAME_MS=16.7 runs the frames at that period, as a host drawing at a fixed rate does
// (each frame starts on the next multiple of the period), instead of one frame as soon as the last
// one is over and the network or a worker has something for it. Seconds; 0 when not set.
double FramePeriod() {
  static const double period =
      std::getenv("AVS_BENCH_FRAME_MS") ? std::atof(std::getenv("AVS_BENCH_FRAME_MS")) / 1e3 : 0;
  return period;
}

void WaitForNextFrame() {
  const double next = std::ceil(WallSeconds() / FramePeriod()) * FramePeriod();
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(next))));
}

// Set when a frame is to start at once: a load's command was sent at a frame's start.
bool frameDue = false;

// Runs frames until `done` (at most 6000); returns the frames it took.
template <class Done>
int FramesUntil(engine::Player& player, Done done) {
  int frames = 0;
  while (!done() && frames < 6000) {
    if (FramePeriod() > 0) {
      if (!std::exchange(frameDue, false)) WaitForNextFrame();
    } else if (engine::WebClient::Main().busy())
      engine::WebClient::Main().WaitForActivity(1.0 / 60);
    const double wallStart = WallSeconds();
    const double cpuStart = ThreadCpuSeconds();
    player.Step(1.0f / 60.0f);
    FrameCost cost{WallSeconds() - wallStart, ThreadCpuSeconds() - cpuStart};
    if (Timeline())
      fprintf(stderr, "%.6f frame %d: %.3f ms wall, %.3f ms cpu, commands before it %.3f ms\n", wallStart, frames,
              cost.wall * 1e3, cost.cpu * 1e3, sentSinceLastFrame.cpu * 1e3);
    cost.wall += std::exchange(sentSinceLastFrame.wall, 0);
    cost.cpu += std::exchange(sentSinceLastFrame.cpu, 0);
    if (cost.cpu > longest.cost.cpu) longest.index = frames;
    longest.cost.wall = std::max(longest.cost.wall, cost.wall);
    longest.cost.cpu = std::max(longest.cost.cpu, cost.cpu);
    ++frames;
  }
  return frames;
}

// Frames until a line from `from` on answers `method`.
int FramesUntilAnswer(engine::Player& player, const LastLine& bridge, size_t from, const char* method) {
  return FramesUntil(player, [&] {
    for (size_t i = from; i < bridge.lines.size(); ++i)
      if (IsAnswerTo(bridge.lines[i], method)) return true;
    return false;
  });
}

// A slower network than loopback, for the ratio of a cold load to its fetch where the fetch costs
// what it does on a phone: AVS_BENCH_LATENCY_MS=50 answers every request that long after it came
// (a round trip and the server's time), AVS_BENCH_LINK_MBIT=20 sends the answers' bodies through one
// link of that rate shared by every connection, in pieces of 16 KB. Neither set: plain loopback.
struct SimulatedLink {
  std::chrono::duration<double> latency{0};
  double bytesPerSecond = 0;
  std::mutex mutex;
  std::chrono::steady_clock::time_point free = std::chrono::steady_clock::now();  // the link's next idle moment

  SimulatedLink() {
    if (const char* ms = std::getenv("AVS_BENCH_LATENCY_MS"))
      latency = std::chrono::duration<double>(std::atof(ms) / 1e3);
    if (const char* mbit = std::getenv("AVS_BENCH_LINK_MBIT")) bytesPerSecond = std::atof(mbit) * 1e6 / 8;
  }
  bool on() const { return latency.count() > 0 || bytesPerSecond > 0; }
  // Waits until `bytes` have passed the link, after what it carries already.
  void Send(size_t bytes) {
    if (bytesPerSecond <= 0) return;
    std::chrono::steady_clock::time_point done;
    {
      std::lock_guard lock(mutex);
      const auto start = std::max(free, std::chrono::steady_clock::now());
      done = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(static_cast<double>(bytes) / bytesPerSecond));
      free = done;
    }
    std::this_thread::sleep_until(done);
  }
};

// The sample catalogue served on loopback (through the simulated link when one is set), with the
// paths it was asked for.
struct CatalogueServer {
  httplib::Server server;
  std::thread serving;
  int port = 0;
  std::mutex mutex;
  std::vector<std::string> served;
  SimulatedLink link;

  explicit CatalogueServer(const std::filesystem::path& catalogue) {
    if (link.on())
      ServeThroughLink(catalogue);
    else
      server.set_mount_point("/", catalogue.string());
    // Idle keep-alive connections of the scene's web client hold a server thread each until they
    // time out (5 s): enough threads that the bare fetch's connections never wait for one.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Without it a small answer can wait for the client's delayed acknowledgement (about 40 ms).
    server.set_tcp_nodelay(true);
    server.set_logger([this](const httplib::Request& request, const httplib::Response&) {
      std::lock_guard lock(mutex);
      served.push_back(request.path);
    });
    socket_t listening = INVALID_SOCKET;
    server.set_socket_options([&listening](socket_t sock) {
      httplib::default_socket_options(sock);
      listening = sock;
    });
    port = server.bind_to_any_port("127.0.0.1");
    // The library listens with a backlog of 5: a burst of parallel connects would lose SYNs and
    // wait a second for their retry. Listening again only raises the backlog.
    if (listening != INVALID_SOCKET) ::listen(listening, 128);
    serving = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~CatalogueServer() {
    server.stop();
    serving.join();
  }
  // The catalogue's files, read whole and sent in pieces through the link.
  void ServeThroughLink(const std::filesystem::path& catalogue) {
    server.Get(R"(/[A-Za-z0-9_./-]*)", [this, catalogue](const httplib::Request& request, httplib::Response& response) {
      std::this_thread::sleep_for(link.latency);
      const std::filesystem::path file = catalogue / request.path.substr(1);
      if (request.path.find("..") != std::string::npos || !std::filesystem::is_regular_file(file)) {
        response.status = 404;
        return;
      }
      std::ifstream in(file, std::ios::binary);
      auto body = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      response.set_content_provider(body->size(), "application/octet-stream",
                                    [this, body](size_t offset, size_t length, httplib::DataSink& sink) {
                                      const size_t piece = std::min<size_t>(length, 16 * 1024);
                                      link.Send(piece);
                                      sink.write(body->data() + offset, piece);
                                      return true;
                                    });
    });
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  std::vector<std::string> TakeServed() {
    std::lock_guard lock(mutex);
    return std::move(served);
  }
};

std::filesystem::path Catalogue() {
  const char* binary = std::getenv("AVS_BINARY_DIR");
  return std::filesystem::path(binary ? binary : "build") / "catalogue";
}

// A scene on the catalogue server with the manifest read and an empty download cache.
struct LoadScene {
  engine::Player player;
  std::shared_ptr<LastLine> bridge = std::make_shared<LastLine>();
  avs::AvatarSceneManager* manager = nullptr;
  std::string url;
  std::filesystem::path cache = std::filesystem::temp_directory_path() / "avs-bench-load-cache";

  explicit LoadScene(const CatalogueServer& server) {
    if (Timeline()) {
      engine::Debug::SetSink([](engine::LogType, std::string_view line) {
        fprintf(stderr, "%.6f %.*s\n", WallSeconds(), static_cast<int>(line.size()), line.data());
      });
      avs::Log::SetLevel(1);
    } else {
      engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    }
    std::filesystem::remove_all(cache);
    engine::Settings::Current().cacheFolder = cache.string();
    manager = &avs::SceneSetup::Build(player, bridge);
    url = server.Url("/Android");
    Initialise();
  }
  ~LoadScene() {
    // Workers may still be writing to the cache (their work runs on after the scene has gone).
    engine::WebClient::Main().WaitForTasks(10);
    std::error_code ignored;
    std::filesystem::remove_all(cache, ignored);
  }
  void Send(const char* command, std::string_view argument) {
    const double wallStart = WallSeconds();
    const double cpuStart = ThreadCpuSeconds();
    engine::SendMessage(manager->gameObject(), command, argument);
    sentSinceLastFrame.wall += WallSeconds() - wallStart;
    sentSinceLastFrame.cpu += ThreadCpuSeconds() - cpuStart;
    if (Timeline()) fprintf(stderr, "%.6f sent %s\n", wallStart, command);
  }
  // Reads the manifest and the common asset, then lets the lazy assets that start arrive and be
  // built (they are built over the next Polls, after the downloads are over), so that a load
  // measured next is the load alone.
  void Initialise() {
    const size_t from = bridge->lines.size();
    Send("InitAssetBundle", url);
    FramesUntilAnswer(player, *bridge, from, "InitAssetBundle");
    int idle = 0;
    FramesUntil(player, [&idle] { return engine::WebClient::Main().busy() ? (idle = 0, false) : ++idle > 10; });
  }
  // Re-reads the manifest (the loaded bundles are dropped); `cold` empties the download cache too.
  void Reinitialise(bool cold) {
    if (cold) Send("ClearAssetBundleCache", "-1");
    Initialise();
  }
  // One LoadAvatarModel of the example; returns its frames.
  int Load() {
    const size_t from = bridge->lines.size();
    Send("LoadAvatarModel", kExample);
    return FramesUntilAnswer(player, *bridge, from, "LoadAvatarModel");
  }
};

void BM_LoadAvatarModelFromLoopback(benchmark::State& state) {
  if (!std::filesystem::exists(Catalogue() / "Android" / "Android")) {
    state.SkipWithError("no sample catalogue (set AVS_BINARY_DIR to the build folder)");
    return;
  }
  CatalogueServer server(Catalogue());
  LoadScene scene(server);

  // 0: bundles already loaded; 1: re-initialised, bundles from the disk cache; 2: from the network.
  // One load before the timed ones fills the cache and builds what a scene builds once (the physics
  // world with the first collider, for one); its longest frame is first_load_frame_*.
  const int source = static_cast<int>(state.range(0));
  longest.Reset();
  scene.Load();
  const LongestFrame first = longest;
  int64_t frames = 0;
  std::vector<LongestFrame> loads, inits;  // the longest frame of each timed load and re-initialisation
  for (auto _ : state) {
    if (source > 0) {
      state.PauseTiming();
      longest.Reset();
      scene.Reinitialise(source == 2);
      inits.push_back(longest);
      state.ResumeTiming();
    }
    if (FramePeriod() > 0) {
      // A host runs the commands it was sent just before a frame's step: a timed load starts there.
      state.PauseTiming();
      WaitForNextFrame();
      frameDue = true;
      state.ResumeTiming();
    }
    longest.Reset();
    frames += scene.Load();
    loads.push_back(longest);
  }
  const std::string& answer = scene.bridge->lines.back();
  // The median load's longest frame, and the worst seen, with its index in its load (frame 0 runs
  // the command). On a shared machine a worst wall figure far above its CPU one is the frame
  // thread waiting for a core.
  auto byWall = [](const LongestFrame& a, const LongestFrame& b) { return a.cost.wall < b.cost.wall; };
  auto byCpu = [](const LongestFrame& a, const LongestFrame& b) { return a.cost.cpu < b.cost.cpu; };
  std::sort(loads.begin(), loads.end(), byWall);
  state.counters["longest_frame_ms"] = loads[loads.size() / 2].cost.wall * 1e3;
  state.counters["worst_frame_ms"] = loads.back().cost.wall * 1e3;
  std::sort(loads.begin(), loads.end(), byCpu);
  state.counters["longest_frame_cpu_ms"] = loads[loads.size() / 2].cost.cpu * 1e3;
  state.counters["worst_frame_cpu_ms"] = loads.back().cost.cpu * 1e3;
  state.counters["worst_frame_at"] = loads.back().index;
  state.counters["first_load_frame_cpu_ms"] = first.cost.cpu * 1e3;
  state.counters["first_load_frame_at"] = first.index;
  if (!inits.empty()) {
    // The re-initialisation before each load: InitAssetBundle (after ClearAssetBundleCache from
    // the network) until its lazy assets are built; its first frame frees the avatar it replaces.
    std::sort(inits.begin(), inits.end(), byCpu);
    state.counters["init_frame_cpu_ms"] = inits[inits.size() / 2].cost.cpu * 1e3;
    state.counters["init_worst_frame_cpu_ms"] = inits.back().cost.cpu * 1e3;
  }
  state.counters["frames/load"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["peakRSS_MiB"] = static_cast<double>(bench::PeakResidentBytes()) / (1024.0 * 1024.0);
  state.SetLabel(answer.substr(0, answer.find(';')));
}
BENCHMARK(BM_LoadAvatarModelFromLoopback)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->ArgName("source")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

// The floor of a cold load: libcurl alone fetching, from the same server, the bundles a cold
// LoadAvatarModel of the example asks for (found by one such load first), as many at once as the
// web client's parallel-download setting allows.
void BM_BareFetchOfTheLoadsBundles(benchmark::State& state) {
  if (!std::filesystem::exists(Catalogue() / "Android" / "Android")) {
    state.SkipWithError("no sample catalogue (set AVS_BINARY_DIR to the build folder)");
    return;
  }
  CatalogueServer server(Catalogue());
  std::vector<std::string> paths;
  {
    LoadScene scene(server);
    scene.Reinitialise(true);
    server.TakeServed();
    scene.Load();
    paths = server.TakeServed();
  }
  const size_t slots = static_cast<size_t>(std::max(1, engine::Settings::Current().maxParallelDownloads));
  CURLM* multi = curl_multi_init();
  std::vector<std::string> bodies(paths.size());
  int64_t bytes = 0;
  auto write = +[](char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
  };
  for (auto _ : state) {
    size_t next = 0;
    size_t active = 0;
    auto start = [&] {
      CURL* easy = curl_easy_init();
      bodies[next].clear();
      curl_easy_setopt(easy, CURLOPT_URL, server.Url(paths[next]).c_str());
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[next]);
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
      curl_multi_add_handle(multi, easy);
      ++next;
      ++active;
    };
    while (next < paths.size() && next < slots) start();
    while (active > 0) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        curl_multi_remove_handle(multi, message->easy_handle);
        curl_easy_cleanup(message->easy_handle);
        --active;
        if (next < paths.size()) start();
      }
      if (active > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (const std::string& body : bodies) bytes += static_cast<int64_t>(body.size());
  }
  curl_multi_cleanup(multi);
  state.counters["bundles"] = static_cast<double>(paths.size());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BareFetchOfTheLoadsBundles)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
