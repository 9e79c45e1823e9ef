// avs-catalogue-server ROOT PORT_FILE: serves the folder ROOT over HTTP on 127.0.0.1 at a free port,
// writes the port into PORT_FILE, and serves until it receives SIGTERM or SIGINT, or until stdin
// closes when run with --until-stdin-closes. Each request is logged on stderr. For end-to-end tests.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include <httplib.h>

namespace {
httplib::Server* running = nullptr;
void Stop(int) {
  if (running) running->stop();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: avs-catalogue-server ROOT PORT_FILE [--until-stdin-closes]\n";
    return 2;
  }
  httplib::Server server;
  if (!server.set_mount_point("/", argv[1])) {
    std::cerr << "avs-catalogue-server: cannot serve " << argv[1] << "\n";
    return 2;
  }
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "avs-catalogue-server: cannot bind\n";
    return 2;
  }
  {
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::ofstream(tmp) << port << "\n";
    std::rename(tmp.c_str(), argv[2]);
  }
  running = &server;
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  if (argc > 3 && std::string(argv[3]) == "--until-stdin-closes")
    std::thread([&server] {
      std::string line;
      while (std::getline(std::cin, line)) {
      }
      server.stop();
    }).detach();
  server.listen_after_bind();
  return 0;
}
