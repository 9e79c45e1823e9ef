/*
 * Runs WebClient against a loopback HTTP server and temporary files, covering outcomes, size
 * limits, refused schemes, slots and aborts. The fixture registers routes that each misbehave in
 * one way, then starts the server; a test changes the shared Settings, creates its client and
 * drives it with RunFrames. Handlers run on server threads and report through atomic counters,
 * while completions run on the test's own thread from Poll, so the tests count those in plain
 * ints.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Settings.h"
#include "engine/net/WebClient.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using State = WebRequest::State;

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
  // Binding to port 0 lets the system pick a free port, and getsockname reads it back. The socket
  // never listens and is closed before returning, so a connection there is refused. If bind or
  // getsockname fails the result is 0.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Gives each test its own server and counters, and puts the shared Settings back afterwards.
class WebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before a test can change them, since Settings::Current() is shared by the whole
    // process and a low limit would otherwise leak into later tests.
    saved_ = Settings::Current();
    httplib::Server& s = server_.server();
    s.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello, world", "text/plain"); });
    s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("error page", "text/plain");
    });
    // Announces 1000 bytes, sends 100, then closes the connection.
    s.Get("/drop", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
        // The first call has offset 0 and sends 100 bytes; the next has offset 100 and returns
        // false, which ends the response 900 bytes short.
        if (offset > 0) return false;
        std::string part(100, 'd');
        sink.write(part.data(), part.size());
        return true;
      });
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'b'), "application/octet-stream");
    });
    // The same body without a length: only the running count can stop it.
    s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        // Offsets 0, 500, up to 4500 send ten parts, 5000 bytes in all; the call at offset 5000
        // ends the body.
        if (offset >= 5000) {
          sink.done();
          return true;
        }
        std::string part(500, 'c');
        sink.write(part.data(), part.size());
        return true;
      });
    });
    // Never ends while the client reads.
    s.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        const std::string part(4096, 'e');
        // The write fails once the client has closed the connection, and passing that result on is
        // what ends this handler.
        return sink.write(part.data(), part.size());
      });
    });
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      // Counted before the sleep, so a test can wait until its request is really inside the
      // handler.
      ++stalls_;
      server_.Sleep(10);
      res.set_content("late", "text/plain");
    });
    s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    // A redirect status without a Location header, so there is nowhere to follow it to.
    s.Get("/redirect-nowhere", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
    s.Get("/redirect-loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/redirect-loop"); });
    s.Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    s.Get(R"(/delay/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      int now = ++inFlight_;
      // Raises the maximum to now without a lock. A failed exchange reloads seen with the current
      // maximum, so the loop ends either when the exchange succeeds or when another thread has
      // already stored a value at least as high.
      for (int seen = maxInFlight_; now > seen && !maxInFlight_.compare_exchange_weak(seen, now);) {
      }
      server_.Sleep(std::stoi(req.matches[1]) / 1000.0);
      // Lowered before the response goes out. Done later, the client could start its next request
      // while this one was still counted, and the maximum would pass the slot limit by mistake.
      --inFlight_;
      res.set_content("delay-" + std::string(req.matches[1]), "text/plain");
    });
    // Counts answered requests, so a handler still sleeping in /stall is not included yet.
    s.set_logger([this](const httplib::Request&, const httplib::Response&) { ++served_; });
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override { Settings::Current() = saved_; }

  // Runs frames as the engine does (poll, then wait up to one frame time for the network) until
  // `done` holds; false when the frame limit passes first.
  static bool RunFrames(WebClient& client, const std::function<bool()>& done, int maxFrames = 900) {
    // The default of 900 frames at up to 1/60 s each gives about 15 s. The condition is tested
    // right after Poll, where completions have just run, so no wait is spent once it holds.
    for (int frame = 0; frame < maxFrames; ++frame) {
      client.Poll();
      if (done()) return true;
      client.WaitForActivity(1.0 / 60);
    }
    return false;
  }

  Settings saved_;
  std::atomic<int> stalls_{0}, inFlight_{0}, maxInFlight_{0}, served_{0};
  // Declared last and so destroyed first: the server goes before the counters its handlers write
  // to.
  avs::testing::LoopbackServer server_;
};

// Sends every case at once through one client, then checks each request against its row.
TEST_F(WebClientTest, HttpOutcomes) {
  // The limit equals the 1000 bytes that /drop announces, so that route fails for its missing
  // bytes and not for its size, while both 5000-byte bodies go over. The one-second timeout is
  // well under the ten seconds /stall sleeps.
  Settings::Current().maxDownloadBytes = 1000;
  Settings::Current().totalTimeoutSeconds = 1.0;
  struct Case {
    std::string url;
    bool succeeded;
    long status;
    std::string bodyOrError;  // the body on success, a fragment of the error text otherwise
  };
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/ok";
  // Status is that of the last response received: 200 when the headers arrived but the body
  // failed, 302 when a redirect could not be followed, and 0 when no response came at all.
  const Case cases[] = {
      {server_.Url("/ok"), true, 200, "hello, world"},
      {server_.Url("/redirect"), true, 200, "hello, world"},
      {server_.Url("/status/404"), false, 404, "HTTP status 404"},
      {server_.Url("/status/500"), false, 500, "HTTP status 500"},
      {server_.Url("/drop"), false, 200, "partial file"},
      {server_.Url("/big"), false, 200, "larger than the limit of 1000 bytes"},
      {server_.Url("/big-chunked"), false, 200, "larger than the limit of 1000 bytes"},
      {server_.Url("/redirect-file"), false, 302, "Unsupported protocol"},
      {server_.Url("/redirect-nowhere"), false, 302, "HTTP status 302"},
      {server_.Url("/redirect-loop"), false, 302, "redirects"},
      {server_.Url("/stall"), false, 0, "Timeout"},
      {refused, false, 0, "Couldn't connect"},
  };
  WebClient client;
  std::vector<std::shared_ptr<WebRequest>> requests;
  // One counter per case, sized up front because the completions hold a reference to the vector.
  // Each must end at exactly 1, which catches both a lost and a repeated completion.
  std::vector<int> calls(std::size(cases), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    requests.push_back(client.Get(cases[i].url, [&calls, i](WebRequest&) { ++calls[i]; }));
  }
  ASSERT_TRUE(RunFrames(client, [&] { return !client.busy(); }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const WebRequest& r = *requests[i];
    SCOPED_TRACE(c.url);
    EXPECT_EQ(calls[i], 1);
    EXPECT_TRUE(r.isDone());
    EXPECT_EQ(r.succeeded(), c.succeeded) << r.error();
    EXPECT_EQ(r.status(), c.status);
    if (c.succeeded) {
      EXPECT_EQ(r.text(), c.bodyOrError);
      EXPECT_EQ(r.error(), "");
      EXPECT_EQ(r.bytesReceived(), static_cast<int64_t>(c.bodyOrError.size()));
      EXPECT_EQ(r.contentLength(), static_cast<int64_t>(c.bodyOrError.size()));
    } else {
      EXPECT_EQ(r.state(), State::Failed);
      EXPECT_NE(r.error().find(c.bodyOrError), std::string::npos) << r.error();
    }
    // Holds for the oversized bodies too: the bytes over the limit are not counted as received.
    EXPECT_LE(r.bytesReceived(), 1000);
    EXPECT_GT(r.elapsedSeconds(), 0);
  }
}

TEST_F(WebClientTest, BodyBytesInFlightStayWithinTheirLimitAcrossTransfers) {
  // Each request alone may take 1048576 bytes, far above the shared 100000, so it is the shared
  // limit that has to end the six endless bodies.
  Settings::Current().maxDownloadBytes = 1 << 20;
  Settings::Current().maxDownloadBytesInFlight = 100000;
  WebClient client;
  std::vector<std::shared_ptr<WebRequest>> requests;
  for (int i = 0; i < 6; ++i) requests.push_back(client.Get(server_.Url("/endless")));
  // A request's own limit below the settings' (a bundle's listed size).
  WebRequest::Options small;
  small.maxBytes = 3000;
  auto capped = client.Get(server_.Url("/big"), {}, small);
  int64_t peak = 0;
  ASSERT_TRUE(RunFrames(client, [&] {
    // Sampled once per frame, right after Poll.
    peak = std::max(peak, client.bytesInFlight());
    return !client.busy();
  }));
  EXPECT_LE(peak, 100000);
  EXPECT_EQ(client.bytesInFlight(), 0);
  for (const auto& r : requests) {
    EXPECT_EQ(r->state(), State::Failed);
    EXPECT_NE(r->error().find("in flight would pass the limit of 100000 bytes"), std::string::npos) << r->error();
    EXPECT_LE(r->bytesReceived(), 100000);
  }
  // The 5000-byte body breaks the request's own limit of 3000, and the message must name that one
  // and not either of the settings.
  EXPECT_EQ(capped->error(), "response larger than the limit of 3000 bytes");
}

TEST_F(WebClientTest, RefusedSchemesAreNeverFetched) {
  const std::string refused[] = {"ftp://127.0.0.1/x", "odr://pack/common", "res://common", "gopher://h/",
                                 "javascript:alert(1)", "dict://127.0.0.1/", "relative/path", ""};
  WebClient client;
  std::vector<std::shared_ptr<WebRequest>> requests;
  int calls = 0;
  for (const std::string& url : refused) requests.push_back(client.Get(url, [&](WebRequest&) { ++calls; }));
  // File URLs are accepted by default, so this last request is refused only because of its option.
  WebRequest::Options httpOnly;
  httpOnly.allowFileUrls = false;
  requests.push_back(client.Get("file:///etc/hostname", [&](WebRequest&) { ++calls; }, httpOnly));
  EXPECT_EQ(calls, 0) << "completions run from Poll only";
  EXPECT_TRUE(client.WaitForActivity(1.0)) << "a refused request is work for the next Poll";
  client.Poll();
  EXPECT_EQ(calls, static_cast<int>(requests.size()));
  for (const auto& r : requests) {
    SCOPED_TRACE(r->url());
    EXPECT_EQ(r->state(), State::Failed);
    // Two texts are accepted because the list mixes schemes that are not allowed with strings that
    // have no scheme.
    EXPECT_TRUE(r->error().find("URL scheme not allowed") == 0 || r->error() == "not an absolute URL") << r->error();
    EXPECT_EQ(r->bytesReceived(), 0);
  }
  EXPECT_EQ(requests.back()->error(), "URL scheme not allowed: file");
  EXPECT_FALSE(client.busy());
  EXPECT_FALSE(client.WaitForActivity(1.0)) << "returns at once when idle";
}

TEST_F(WebClientTest, FileUrls) {
  const avs::testing::TempFolder temp("engine-net-test");
  const std::filesystem::path& folder = temp.path();
  // The space in the name is requested as %20 below, so the read succeeds only if the path is
  // decoded first.
  std::ofstream(folder / "a b.bin", std::ios::binary) << "file body";
  std::ofstream(folder / "big.bin", std::ios::binary) << std::string(2000, 'x');
  const std::string base = "file://" + folder.string();
  Settings::Current().maxDownloadBytes = 1000;

  WebClient client;
  auto ok = client.Get(base + "/a%20b.bin");
  auto missing = client.Get(base + "/missing.bin");
  auto directory = client.Get(base + "/");
  auto big = client.Get(base + "/big.bin");
  ASSERT_TRUE(RunFrames(client, [&] { return !client.busy(); }));

  EXPECT_TRUE(ok->succeeded()) << ok->error();
  EXPECT_EQ(ok->text(), "file body");
  // A file read has no HTTP status, so it stays 0 even on success.
  EXPECT_EQ(ok->status(), 0);
  EXPECT_EQ(missing->state(), State::Failed);
  EXPECT_NE(missing->error().find("Couldn't read a file:// file"), std::string::npos) << missing->error();
  EXPECT_EQ(directory->error(), "not a regular file");
  EXPECT_EQ(big->error(), "response larger than the limit of 1000 bytes");
}

TEST_F(WebClientTest, ParallelRequestsRespectTheSlotLimitAndEndInAnyOrder) {
  Settings::Current().maxParallelDownloads = 3;
  WebClient client;
  std::vector<std::string> order;
  std::vector<std::shared_ptr<WebRequest>> requests;
  // The first request takes longest, so later ones end first.
  for (int delay : {1000, 150, 150, 150, 150, 0, 0}) {
    requests.push_back(client.Get(server_.Url("/delay/" + std::to_string(delay)),
                                  [&](WebRequest& r) { order.push_back(r.text()); }));
  }
  // A completion may start the next request (as a dependency chain does).
  std::shared_ptr<WebRequest> chained;
  // Started from inside Poll by a completion. The client must count as busy again by the time that
  // Poll returns, or RunFrames would stop before the chained request ended.
  requests.push_back(client.Get(server_.Url("/ok"), [&](WebRequest&) { chained = client.Get(server_.Url("/ok")); }));
  ASSERT_TRUE(RunFrames(client, [&] { return !client.busy(); }));
  ASSERT_TRUE(chained);

  for (const auto& r : requests) EXPECT_TRUE(r->succeeded()) << r->url() << ": " << r->error();
  EXPECT_TRUE(chained->succeeded()) << chained->error();
  // Only the seven delay requests record themselves; the two /ok requests do not.
  ASSERT_EQ(order.size(), 7u);
  EXPECT_NE(order.front(), "delay-1000");
  EXPECT_LE(maxInFlight_.load(), 3);
  // Without a lower bound, a client that ran its requests one at a time would pass as well.
  EXPECT_GE(maxInFlight_.load(), 2);
}

// A slot that frees is taken at once by a request waiting on the network thread, with no Poll.
TEST_F(WebClientTest, AFreedSlotIsTakenWithoutAPoll) {
  Settings::Current().maxParallelDownloads = 1;
  WebClient client;
  auto first = client.Get(server_.Url("/ok"));
  auto second = client.Get(server_.Url("/ok"));
  client.Poll();  // hands both over
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Nothing here polls, so the count can reach 2 only if the network thread starts the second
  // request by itself.
  while (served_ < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(served_.load(), 2);
  ASSERT_TRUE(RunFrames(client, [&] { return !client.busy(); }));
  EXPECT_TRUE(first->succeeded()) << first->error();
  EXPECT_TRUE(second->succeeded()) << second->error();
}

TEST_F(WebClientTest, AbortedRequestsNeverComplete) {
  Settings::Current().maxParallelDownloads = 1;
  // Declared before the client so that it outlives it, as the completions refer to it.
  int calls = 0;
  auto client = std::make_unique<WebClient>();
  auto running = client->Get(server_.Url("/stall"), [&](WebRequest&) { ++calls; });
  // Handed to the network thread, which starts it when the slot frees; then one left in the queue.
  auto waiting = client->Get(server_.Url("/ok"), [&](WebRequest&) { ++calls; });
  auto queued = client->Get(server_.Url("/ok"), [&](WebRequest&) { ++calls; });
  ASSERT_TRUE(RunFrames(*client, [&] { return stalls_ > 0; }));
  // Running means handed to the network thread, even if the request still waits there for the only
  // slot.
  EXPECT_EQ(waiting->state(), State::Running);
  EXPECT_EQ(queued->state(), State::Queued);

  // The stalled request is aborted last: doing it first would free the slot, and the waiting
  // request could reach the server and spoil the count of 0 below.
  client->Abort(*queued);
  client->Abort(*waiting);
  client->Abort(*running);
  EXPECT_EQ(running->state(), State::Aborted);
  EXPECT_EQ(waiting->state(), State::Aborted);
  EXPECT_EQ(queued->state(), State::Aborted);
  EXPECT_TRUE(running->isDone());
  EXPECT_FALSE(client->busy());
  client->Abort(*running);  // a second abort does nothing

  // A request left in flight when the client goes away is aborted the same way.
  auto orphan = client->Get(server_.Url("/stall"), [&](WebRequest&) { ++calls; });
  // The second stall can begin only because the abort gave the slot back.
  ASSERT_TRUE(RunFrames(*client, [&] { return stalls_ > 1; }));
  client.reset();
  EXPECT_EQ(orphan->state(), State::Aborted);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(served_.load(), 0) << "the waiting and queued requests were never sent";
}

TEST_F(WebClientTest, AbortFromAnotherCompletion) {
  // Two file reads can end in the same Poll; whichever completes first aborts the other, whose
  // completion must then not run even though its transfer is over.
  const avs::testing::TempFolder temp("engine-net-abort");
  const std::filesystem::path file = temp / "x";
  std::ofstream(file, std::ios::binary) << "x";
  WebClient client;
  std::shared_ptr<WebRequest> a, b;
  int calls = 0;
  // Both pointers are captured by reference because b is not set yet when this lambda is made.
  // Completions run only from Poll, so both are set by the time either is used.
  a = client.Get("file://" + file.string(), [&](WebRequest&) { ++calls, client.Abort(*b); });
  b = client.Get("file://" + file.string(), [&](WebRequest&) { ++calls, client.Abort(*a); });
  ASSERT_TRUE(RunFrames(client, [&] { return !client.busy(); }));
  EXPECT_EQ(calls, 1);
  // Adds two bools: exactly one request succeeded, without saying which.
  EXPECT_EQ(a->succeeded() + b->succeeded(), 1);
  EXPECT_EQ((a->state() == State::Aborted) + (b->state() == State::Aborted), 1);
}

}  // namespace
}  // namespace engine
