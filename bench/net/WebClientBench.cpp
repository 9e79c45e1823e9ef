// Web-request throughput against a loopback server: many small bodies in parallel (the bundle
// catalogue case; the same batch with one slot is the baseline) and one large body.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/core/Settings.h"
#include "engine/net/WebClient.h"
#include "tests/engine/net/LoopbackServer.h"

namespace {

// Measures download throughput of the web client against an HTTP server running in the same
// process. Both benchmarks share one server, built on first use and kept until main resets it,
// while each run makes its own client. Requests are queued first and then driven to completion by
// polling on the benchmark thread, and bodies of the wrong size count as failures.
constexpr size_t kSmallBody = 4 * 1024;
constexpr size_t kLargeBody = 64 * 1024 * 1024;
constexpr size_t kChunk = 1024 * 1024;

std::unique_ptr<avs::testing::LoopbackServer> server;

avs::testing::LoopbackServer& Server() {
  if (!server) {
    auto s = std::make_unique<avs::testing::LoopbackServer>();
    static const std::string small(kSmallBody, 's');
    static const std::string chunk(kChunk, 'L');
    // The handlers capture nothing because the strings they read are static and outlive this call.
    s->server().Get(R"(/small/(\d+))", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(small, "application/octet-stream");
    });
    s->server().Get("/large", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kLargeBody, "application/octet-stream",
                               [](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // The provider is called again with the remaining length until
                                 // the whole body is sent, so 64 MiB goes out as at least 64
                                 // writes and the server never holds it whole. The min keeps the
                                 // write inside the 1 MiB chunk.
                                 sink.write(chunk.data(), std::min(length, kChunk));
                                 return true;
                               });
    });
    s->Start();
    server = std::move(s);
  }
  return *server;
}

// The frame loop's network part: poll, then wait up to one frame time while downloads are in flight.
void RunUntilIdle(engine::WebClient& client) {
  // The frame cap ends a stuck download: 100000 waits of 1/60 s are about 28 minutes at most.
  for (int frame = 0; frame < 100000 && client.busy(); ++frame) {
    client.Poll();
    if (client.busy()) client.WaitForActivity(1.0 / 60);
  }
}

void SmallBodies(benchmark::State& state) {
  const int count = 150;
  engine::Settings saved = engine::Settings::Current();
  // Set before the client is built and put back after the loop, since the settings are shared by
  // the whole process.
  engine::Settings::Current().maxParallelDownloads = static_cast<int>(state.range(0));
  auto& server = Server();
  engine::WebClient client;
  int64_t failures = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<engine::WebRequest>> requests;
    requests.reserve(count);
    for (int i = 0; i < count; ++i) requests.push_back(client.Get(server.Url("/small/" + std::to_string(i))));
    RunUntilIdle(client);
    for (const auto& r : requests) failures += !r->succeeded() || r->data().size() != kSmallBody;
  }
  engine::Settings::Current() = saved;
  state.counters["requests/s"] = benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["failures"] = double(failures);
  state.SetBytesProcessed(int64_t(state.iterations()) * count * int64_t(kSmallBody));
}
// Real time is used because waiting on the network costs this thread little CPU time, which would
// inflate the rates.
BENCHMARK(SmallBodies)->Name("SmallBodies150/slots")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void LargeBody(benchmark::State& state) {
  auto& server = Server();
  engine::WebClient client;
  int64_t failures = 0;
  for (auto _ : state) {
    auto request = client.Get(server.Url("/large"));
    RunUntilIdle(client);
    failures += !request->succeeded() || request->data().size() != kLargeBody;
  }
  state.counters["failures"] = double(failures);
  state.counters["peakRSS_MiB"] = double(bench::PeakResidentBytes()) / (1024.0 * 1024.0);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBody));
}
BENCHMARK(LargeBody)->Name("LargeBody64MiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The handlers' static strings are created after this global and so destroyed before it;
  // resetting here stops the server while they still exist.
  server.reset();  // stops the loopback server before exit
  return 0;
}
