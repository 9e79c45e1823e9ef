// The checker's page server on a real loopback port: what the page reads and sends, what it refuses,
// and the scene beside it answering a press from the page.
#include "tools/avatar-checker/CheckerServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/core/Settings.h"
#include "engine/render/Image.h"
#include "engine/render/Png.h"
#include "tests/support/TempFolder.h"
#include "tools/avatar-checker/CheckerApp.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

using namespace avs;

namespace {

// Sends `request` as it stands on a fresh connection to `address`:`port`; the answer's status line, or
// "" when the connection was refused. A refused request is sent no further than where the server stops
// reading, so that the server's close cannot reset the connection before its answer is read.
std::string RawRequest(const char* address, int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address, &to.sin_addr);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[512];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) answer.assign(buffer, static_cast<size_t>(n));
    answer = answer.substr(0, answer.find("\r\n"));
    if (answer.empty()) answer = "(closed)";
  }
  ::close(fd);
  return answer;
}

class CheckerServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto port = server.Start(0);
    ASSERT_TRUE(port) << port.error();
    this->port = *port;
    client = std::make_unique<httplib::Client>("127.0.0.1", this->port);
    client->set_read_timeout(10, 0);
  }
  httplib::Result Press(const std::string& query) { return client->Post("/api/exec?" + query, "", "text/plain"); }
  nlohmann::json Lines(size_t from) {
    auto res = client->Get("/api/lines?from=" + std::to_string(from));
    EXPECT_TRUE(res && res->status == 200);
    return res ? nlohmann::json::parse(res->body) : nlohmann::json{};
  }
  CheckerServer server;
  int port = 0;
  std::unique_ptr<httplib::Client> client;
};

}  // namespace

TEST_F(CheckerServerTest, RefusesWhatThePageNeverSends) {
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  };
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const Case cases[] = {
      {"unknown path", "GET /api/nothing HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404 Not Found"},
      {"press without numbers", "POST /api/exec?type=x&unit=0 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"press without a unit", "POST /api/exec?type=3 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"press of no kind", "POST /api/exec?type=66&unit=0 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"negative unit", "POST /api/exec?type=3&unit=-1 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"not HTTP", "HELLO\r\n", "HTTP/1.1 400 Bad Request"},
      {"oversized address", "GET /" + std::string(10000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
       "HTTP/1.1 414 URI Too Long"},
      {"oversized body",
       "POST /api/exec?type=3&unit=0 HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n" + std::string(100000, 'x'),
       "HTTP/1.1 413 Payload Too Large"},
      {"another site's page",
       "POST /api/exec?type=3&unit=0 HTTP/1.1\r\n" + host + "Origin: http://example.com\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"a name rebound to loopback", "GET / HTTP/1.1\r\nHost: example.com:" + std::to_string(port) + "\r\n\r\n",
       "HTTP/1.1 403 Forbidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(RawRequest("127.0.0.1", port, c.request), c.status) << c.what;
  EXPECT_TRUE(server.TakePresses().empty());
  // The page itself, by either loopback name.
  for (const char* name : {"127.0.0.1", "localhost"}) {
    const std::string self = std::string(name) + ":" + std::to_string(port);
    EXPECT_EQ(RawRequest("127.0.0.1", port,
                         "POST /api/exec?type=3&unit=0 HTTP/1.1\r\nHost: " + self + "\r\nOrigin: http://" + self +
                             "\r\nContent-Length: 0\r\n\r\n"),
              "HTTP/1.1 200 OK")
        << name;
  }
  EXPECT_EQ(server.TakePresses().size(), 2u);
}

TEST_F(CheckerServerTest, QueuesPressesUpToItsBoundInOrder) {
  for (size_t i = 0; i < CheckerServer::kMaxPending; ++i) {
    auto res = Press("type=11&unit=" + std::to_string(i));
    ASSERT_TRUE(res && res->status == 200) << i;
  }
  auto full = Press("type=11&unit=0");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 503);
  const auto presses = server.TakePresses();
  ASSERT_EQ(presses.size(), CheckerServer::kMaxPending);
  EXPECT_EQ(presses.front().type, 11);
  EXPECT_EQ(presses.back().unit, static_cast<int>(CheckerServer::kMaxPending) - 1);
  // Taken by a frame, the queue has room again.
  auto again = Press("type=11&unit=0");
  EXPECT_TRUE(again && again->status == 200);
}

TEST_F(CheckerServerTest, ListensOnTheLoopbackAddressOnly) {
  EXPECT_EQ(
      RawRequest("127.0.0.1", port, "GET /api/lines HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n"),
      "HTTP/1.1 200 OK");
  // Another address of this host (127.0.0.2 is this host too): a server on every address would answer.
  EXPECT_EQ(RawRequest("127.0.0.2", port, "GET / HTTP/1.1\r\n\r\n"), "");
}

TEST_F(CheckerServerTest, LineNumbersStayPutWhenTheTailIsCut) {
  for (size_t i = 0; i < CheckerServer::kMaxLines + 10; ++i) server.AddLine("log", std::to_string(i));
  // A reader at the end keeps its place; a reader behind the cut resumes at the first line kept.
  auto end = Lines(CheckerServer::kMaxLines + 9);
  ASSERT_EQ(end["lines"].size(), 1u);
  EXPECT_EQ(end["lines"][0]["text"], std::to_string(CheckerServer::kMaxLines + 9));
  EXPECT_EQ(end["next"], CheckerServer::kMaxLines + 10);
  auto behind = Lines(3);
  ASSERT_EQ(behind["lines"].size(), CheckerServer::kMaxLinesPerRead);
  EXPECT_EQ(behind["lines"][0]["text"], std::to_string(CheckerServer::kMaxLines / 2));
}

// The page's server with the scene beside it: a press from the page runs in a frame and its callback
// line comes back; the picture is a real PNG of the main camera.
TEST_F(CheckerServerTest, APressRunsInTheSceneAndItsCallbackLineReachesThePage) {
  const avs::testing::TempFolder folder("checker-server");
  auto generated = SampleCatalogue::Generate(folder.path());
  ASSERT_TRUE(generated) << generated.error();
  const std::string cache = engine::Settings::Current().cacheFolder;
  engine::Settings::Current().cacheFolder = (folder.path() / "cache").string();
  struct Restore {
    std::string folder;
    ~Restore() { engine::Settings::Current().cacheFolder = folder; }
  } restore{cache};
  CheckerApp app(server);
  ASSERT_TRUE(app.Open(folder.path(), false));

  auto page = client->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("<title>Avatar checker</title>"), std::string::npos);

  auto catalogue = client->Get("/api/catalogue");
  ASSERT_TRUE(catalogue && catalogue->status == 200);
  EXPECT_EQ(catalogue->get_header_value("Content-Type"), "application/json");
  const auto commands = nlohmann::json::parse(catalogue->body)["commands"];
  int fps = -1;
  for (const auto& c : commands)
    if (c["name"] == "Fps") fps = c["type"];
  ASSERT_GE(fps, 0);

  ASSERT_TRUE(Press("type=" + std::to_string(fps) + "&unit=0"));
  // Frames until the start-up's avatar load and the press are answered and a picture is out.
  bool answered = false, loaded = false;
  size_t from = 0;
  for (int frame = 0; frame < 600 && !(answered && loaded); ++frame) {
    app.Frame();
    const auto read = Lines(from);
    from = read["next"];
    for (const auto& line : read["lines"]) {
      const std::string text = line["text"];
      answered = answered || text.rfind("Info;AvatarSceneManager;Fps;", 0) == 0;
      loaded = loaded || text.rfind("Complete;AvatarSceneManager;LoadAvatarModel;", 0) == 0;
    }
  }
  EXPECT_TRUE(answered);
  EXPECT_TRUE(loaded);

  auto picture = client->Get("/api/frame.png");
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  auto image = engine::DecodePng(reinterpret_cast<const uint8_t*>(picture->body.data()), picture->body.size());
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, CheckerApp::kPictureWidth);
  EXPECT_EQ(image->height, CheckerApp::kPictureHeight);
}
