/*
 * Holds the process-wide settings record, the table tying its JSON keys to its fields, and the
 * reading of a settings file. A load parses the file, lets the reflection table fill a copy of the
 * caller's record, and replaces the record only once the whole file has been accepted. The cache
 * folder is worked out on request from the field and the environment, so the stored field stays as
 * configured.
 */
#include "engine/core/Settings.h"

#include <cstdlib>

#include "engine/core/ReadFile.h"
#include "engine/json/JsonRecord.h"

namespace engine {

// Built at the first call and shared by reference, so a change made through it is seen by every
// later caller.
Settings& Settings::Current() {
  static Settings settings;
  return settings;
}

const TypeInfo& Settings::StaticType() {
  // The texts are the keys looked for in the file, and each member pointer supplies the field's
  // type. Since unknown keys are ignored, a key renamed here makes files with the old name load
  // without error while the field keeps its earlier value.
  static const TypeInfo t = TypeBuilder<Settings>("Settings")
                                .Field("cacheFolder", &Settings::cacheFolder)
                                .Field("connectTimeoutSeconds", &Settings::connectTimeoutSeconds)
                                .Field("totalTimeoutSeconds", &Settings::totalTimeoutSeconds)
                                .Field("maxDownloadBytes", &Settings::maxDownloadBytes)
                                .Field("maxDownloadBytesInFlight", &Settings::maxDownloadBytesInFlight)
                                .Field("maxParallelDownloads", &Settings::maxParallelDownloads)
                                .Field("captureMaxSize", &Settings::captureMaxSize)
                                .Field("maxImageBytes", &Settings::maxImageBytes)
                                .Field("screenWidth", &Settings::screenWidth)
                                .Field("screenHeight", &Settings::screenHeight)
                                .Field("maxJsonBytes", &Settings::maxJsonBytes)
                                .Field("maxJsonDepth", &Settings::maxJsonDepth)
                                .Field("maxManifestBundles", &Settings::maxManifestBundles)
                                .Field("maxBundleDependencies", &Settings::maxBundleDependencies)
                                .Field("maxPartElements", &Settings::maxPartElements)
                                .Field("maxPostedCalls", &Settings::maxPostedCalls)
                                .Field("vmcInPort", &Settings::vmcInPort)
                                .Field("vmcInAddress", &Settings::vmcInAddress)
                                .Field("vmcOutTarget", &Settings::vmcOutTarget)
                                .Field("vmcOutRate", &Settings::vmcOutRate)
                                .Field("maxGadgetActions", &Settings::maxGadgetActions)
                                .Field("maxGiftsPerPreset", &Settings::maxGiftsPerPreset)
                                .Field("maxPendingGifts", &Settings::maxPendingGifts)
                                .Field("giftMissSeconds", &Settings::giftMissSeconds)
                                .Field("bundlePassword", &Settings::bundlePassword)
                                .Field("pvmPassword", &Settings::pvmPassword)
                                .Build();
  return t;
}

// Read as every outside record is: unknown keys ignored, numbers finite and integers within the
// field's type, a value of the wrong type refusing the whole file.
Result<void> Settings::Load(const std::string& path, Settings& into) {
  auto bytes = ReadFile(path);
  if (!bytes) return Fail("settings: " + bytes.error());
  auto parsed = json::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!parsed || !parsed->is_object()) return Fail("settings: " + path + " is not a JSON object");
  // Starting from the caller's values means a key missing from the file keeps its current value,
  // not the built-in default. Two loads therefore layer: one file setting screenWidth to 1280,
  // then another setting only screenHeight to 720, leave 1280 x 720. A failure halfway through the
  // read spoils only this copy.
  Settings s = into;
  if (auto read = json::Read(StaticType(), &s, *parsed); !read) return Fail("settings: " + path + ": " + read.error());
  into = std::move(s);
  return {};
}

std::string Settings::ResolvedCacheFolder() const {
  if (!cacheFolder.empty()) return cacheFolder;
  // A variable set to empty counts as unset; otherwise the folder would land directly under the
  // file system's root. With no XDG_CACHE_HOME and HOME=/home/me the result is
  // /home/me/.cache/avatarscene.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/avatarscene";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/avatarscene";
  return "/tmp/avatarscene-cache";
}

}  // namespace engine
