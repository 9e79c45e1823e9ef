#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Result.h"
#include "engine/core/TypeInfo.h"

namespace engine {

// The one settings record of the process: read from a JSON file named on the command line or
// through the C ABI; every key is optional. Secret texts are never logged or written back out.
// Each key is declared once, in the reflection (Settings.cpp), which reads the file; docs/settings.md
// lists the same keys (a test holds them together).
struct Settings {
  ENGINE_RECORD(Settings)
  // Download cache folder; empty means "$XDG_CACHE_HOME/avatarscene" (or ~/.cache/avatarscene).
  std::string cacheFolder;
  double connectTimeoutSeconds = 10;
  double totalTimeoutSeconds = 60;
  int64_t maxDownloadBytes = 512ll * 1024 * 1024;
  // Body bytes held at once by all transfers (so never less than one whole maxDownloadBytes body).
  int64_t maxDownloadBytesInFlight = 1024ll * 1024 * 1024;
  int maxParallelDownloads = 8;
  // Largest width or height of a capture or render target.
  int captureMaxSize = 4096;
  // Largest decoded picture read from outside (a texture of a model), width x height x 4 bytes.
  int64_t maxImageBytes = 256ll * 1024 * 1024;
  int screenWidth = 1080;
  int screenHeight = 1920;
  // Largest JSON text read from outside, and its nesting depth.
  int64_t maxJsonBytes = 16ll * 1024 * 1024;
  int maxJsonDepth = 64;
  // Most bundles a catalogue's manifest lists, and most bundles one bundle needs (directly or
  // through others).
  int maxManifestBundles = 65536;
  int maxBundleDependencies = 1024;
  // Most part elements one avatar description may list.
  int maxPartElements = 64;
  // Host calls posted from other threads and not yet run, at most (more are dropped).
  int maxPostedCalls = 4096;
  // VMC protocol (OSC over UDP). The receiver listens when vmcInPort is not 0, on vmcInAddress; the
  // sender sends to vmcOutTarget ("host:port") when it is not empty, at most vmcOutRate times a second.
  int vmcInPort = 0;
  std::string vmcInAddress = "127.0.0.1";
  std::string vmcOutTarget;
  double vmcOutRate = 60;
  // Most actions an animated gadget keeps waiting while it is inactive (the oldest go first).
  int maxGadgetActions = 64;
  // Gift effects: objects of one gift preset in play at once (a gift beyond it is refused), gift
  // commands waiting for gifting to start (the oldest goes first), and the seconds a drop may fall
  // without landing before it is released.
  int maxGiftsPerPreset = 64;
  int maxPendingGifts = 256;
  double giftMissSeconds = 10;
  // Secrets (defaults are the shipped values).
  std::string bundlePassword = "Rq4TnWb8sLkZ";
  std::string pvmPassword = "Hd2JvPa9xYcM";

  // The process-wide settings.
  static Settings& Current();
  // Reads `path` over `into`; fails, leaving `into` as it was, when the file is unreadable or bad.
  static Result<void> Load(const std::string& path, Settings& into);
  // The cache folder with the default filled in.
  std::string ResolvedCacheFolder() const;
};

}  // namespace engine
