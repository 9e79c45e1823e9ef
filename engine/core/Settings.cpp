#include "engine/core/Settings.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/json/JsonNumber.h"
#include "engine/json/JsonRecord.h"

namespace engine {

Settings& Settings::Current() {
  static Settings settings;
  return settings;
}

namespace {

// Numbers follow the rule of every outside record: finite, and integers within the field's type.
template <class T>
bool Take(const nlohmann::json& j, const char* key, T& field, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  bool ok = false;
  if constexpr (std::is_same_v<T, std::string>) {
    ok = it->is_string();
    if (ok) field = it->get<std::string>();
  } else if constexpr (std::is_integral_v<T>) {
    long long value = 0;
    ok = json::ToInt(*it, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value);
    if (ok) field = static_cast<T>(value);
  } else {
    ok = it->is_number() && std::isfinite(it->get<double>());
    if (ok) field = it->get<double>();
  }
  if (!ok && error) *error = std::string("settings: wrong type for \"") + key + "\"";
  return ok;
}

}  // namespace

bool Settings::Load(const std::string& path, Settings& into, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "settings: cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  std::optional<nlohmann::json> parsed = json::Parse(text.str(), &why);
  const nlohmann::json j = parsed ? std::move(*parsed) : nlohmann::json();
  if (!j.is_object()) {
    if (error) *error = "settings: " + path + " is not a JSON object";
    return false;
  }
  Settings s = into;
  bool ok = Take(j, "cacheFolder", s.cacheFolder, error) &&
            Take(j, "connectTimeoutSeconds", s.connectTimeoutSeconds, error) &&
            Take(j, "totalTimeoutSeconds", s.totalTimeoutSeconds, error) &&
            Take(j, "maxDownloadBytes", s.maxDownloadBytes, error) &&
            Take(j, "maxDownloadBytesInFlight", s.maxDownloadBytesInFlight, error) &&
            Take(j, "maxParallelDownloads", s.maxParallelDownloads, error) &&
            Take(j, "captureMaxSize", s.captureMaxSize, error) && Take(j, "screenWidth", s.screenWidth, error) &&
            Take(j, "screenHeight", s.screenHeight, error) && Take(j, "maxJsonBytes", s.maxJsonBytes, error) &&
            Take(j, "maxJsonDepth", s.maxJsonDepth, error) &&
            Take(j, "maxManifestBundles", s.maxManifestBundles, error) &&
            Take(j, "maxBundleDependencies", s.maxBundleDependencies, error) &&
            Take(j, "maxPartElements", s.maxPartElements, error) &&
            Take(j, "maxPostedCalls", s.maxPostedCalls, error) && Take(j, "vmcInPort", s.vmcInPort, error) &&
            Take(j, "vmcInAddress", s.vmcInAddress, error) && Take(j, "vmcOutTarget", s.vmcOutTarget, error) &&
            Take(j, "vmcOutRate", s.vmcOutRate, error) &&
            Take(j, "maxGadgetActions", s.maxGadgetActions, error) &&
            Take(j, "maxGiftsPerPreset", s.maxGiftsPerPreset, error) &&
            Take(j, "maxPendingGifts", s.maxPendingGifts, error) &&
            Take(j, "giftMissSeconds", s.giftMissSeconds, error) &&
            Take(j, "bundlePassword", s.bundlePassword, error) && Take(j, "pvmPassword", s.pvmPassword, error);
  if (ok) into = std::move(s);
  return ok;
}

std::string Settings::ResolvedCacheFolder() const {
  if (!cacheFolder.empty()) return cacheFolder;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/avatarscene";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/avatarscene";
  return "/tmp/avatarscene-cache";
}

}  // namespace engine
