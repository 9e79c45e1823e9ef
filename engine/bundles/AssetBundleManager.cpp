#include "engine/bundles/AssetBundleManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleFormat.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/DownloadCache.h"
#include "engine/content/DataAsset.h"
#include "engine/content/DataAssetReader.h"
#include "engine/content/DataAssetSource.h"
#include "engine/content/Prefab.h"
#include "engine/content/TemplateReader.h"
#include "engine/content/TemplateSource.h"
#include "engine/core/ReleaseLater.h"
#include "engine/core/Settings.h"
#include "engine/core/TaskPool.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/net/Url.h"
#include "engine/net/UrlSafety.h"
#include "engine/net/WebClient.h"
#include "engine/text/Text.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kTag = "AssetBundleManager: ";

// The default share of a Poll for building (see SetBuildShare): a Poll builds about this much plus
// one entry, and the frame keeps room for the answers' own work.
constexpr std::chrono::microseconds kBuildShare{500};

std::string Quoted(std::string_view text) { return LogText::Quoted(text); }

std::string Milliseconds(Clock::time_point since) {
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

bool IsTemplateEntry(std::string_view name, std::span<const uint8_t> bytes) {
  static constexpr uint8_t kGlbMagic[4] = {'g', 'l', 'T', 'F'};
  return text::EndsWith(text::ToLower(name), ".prefab") ||
         (bytes.size() >= 4 && std::equal(kGlbMagic, kGlbMagic + 4, bytes.begin()));
}

// An entry read as far as its bytes alone allow, on the worker that opened its bundle.
struct ParsedEntry {
  std::shared_ptr<TemplateSource> source;  // a template
  std::shared_ptr<DataAssetSource> data;   // a data asset
};
using ParsedEntries = std::unordered_map<std::string, ParsedEntry>;

// The limits of those reads, taken from the settings on the engine thread.
struct ParseLimits {
  GlbReader::Options glb = TemplateReader::Limits();
  int64_t maxImageBytes = Settings::Current().maxImageBytes;
  json::Limits json = json::Limits::FromSettings();
};

// A template's own reads spread over the workers that are free (the model's template is a cold
// load's longest entry).
ParsedEntry ParseEntry(const BundleEntry& entry, std::span<const uint8_t> bytes, const ParseLimits& limits,
                       TaskPool& workers) {
  ParsedEntry read;
  if (IsTemplateEntry(entry.name, bytes))
    read.source = TemplateReader::Parse(bytes, entry.name, limits.glb, TemplateReader::Options().maxTextureSize,
                                        limits.maxImageBytes, &workers);
  else
    read.data = DataAssetReader::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                       entry.name, limits.json);
  return read;
}

// Parses every entry of `bundle`, and runs `alongside` (when set) beside them, spread over the
// workers that are free: one large entry (a model's template) then no longer holds the bundle's
// other entries up. The largest entries start first.
ParsedEntries ParseEntries(const AssetBundle& bundle, const ParseLimits& limits, TaskPool& workers,
                           const std::function<void()>& alongside = {}) {
  const std::vector<BundleEntry>& entries = bundle.entries();
  ParsedEntries parsed;
  // A single part (most bundles: one entry) runs on this thread, in ForEach itself.
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].size > entries[b].size; });
  std::vector<ParsedEntry> read(entries.size());
  workers.ForEach(order.size() + (alongside ? 1 : 0), [&](size_t part) {
    if (part == order.size()) {
      alongside();
      return;
    }
    const BundleEntry& entry = entries[order[part]];
    read[order[part]] = ParseEntry(entry, *bundle.Read(entry.name), limits, workers);
  });
  for (size_t i = 0; i < entries.size(); ++i) parsed[entries[i].name] = std::move(read[i]);
  return parsed;
}

// What built templates leave of their sources: the GLB documents (JSON, buffers), freed on the
// release worker (ReleaseLater), those of one build turn together so that it is woken once.
// Freeing the example model's document costs about 0.1 ms, a cold load's about 0.4 ms. Nothing in
// them was handed to the renderer.
using Released = std::vector<Result<GltfDocument>>;

// What a Clear leaves of its bundles to the release worker: the containers' bytes, the entries
// parsed on the workers and never built, and the built assets that free anywhere (the assets and
// sources before the bytes, as a bundle record frees them).
struct DroppedBundles {
  std::vector<std::shared_ptr<const AssetBundle>> bundles;
  std::vector<ParsedEntries> parsed;
  std::vector<std::shared_ptr<Asset>> assets;
};

// The engine thread's share of one Poll for freeing the built assets a Clear dropped: at least one
// asset a Poll, then while the share lasts.
constexpr std::chrono::microseconds kFreeShare{250};

}  // namespace

// How a load proceeds: LoadAsset makes a Load; once the manifest is known it names every bundle the
// load needs (the dependencies in load order, then the bundle itself). Each bundle is fetched once,
// however many loads need it: the first asker creates its Bundle record, later ones join its waiters.
// A non-protected bundle is first looked up in the disk cache (a worker's task, so the caller is
// always answered from a later Poll), then downloaded, checked against the manifest's hash and
// stored; a protected one is downloaded afresh and handed to the decryption hook. When the last
// needed bundle is open the entry is decoded (templates and data assets, references resolved in the
// bundle and its dependencies) and the operation completes. A bundle opened on a worker has its
// entries parsed there too (GLB and JSON parsing, texture decoding, mesh reading, and a data
// asset's record read but for its references to other assets), so that the engine thread only
// builds the templates and resolves references. A parsed entry is kept until it is built or its bundle is
// unloaded (shared bundles hold entries that lazy assets and later parts read).
//
// Deferred steps run from the completion of a request the web client refuses without fetching
// anything (an "about:" URL): the client's documented way of being called back from its next Poll.
struct AssetBundleManager::Impl {
  struct Load {
    OperationPtr op;
    std::string bundle;
    std::string asset;
    bool wantTemplate = false;
    size_t remaining = 0;
    bool finished = false;
    Clock::time_point started = Clock::now();
  };
  using LoadPtr = std::shared_ptr<Load>;

  struct Bundle {
    std::string name;
    std::string hash;
    uint64_t size = 0;
    bool isProtected = false;
    std::vector<std::string> dependencies;      // load order
    std::shared_ptr<const AssetBundle> bundle;  // null until open
    std::shared_ptr<WebRequest> request;
    bool cacheStepQueued = false;
    std::vector<LoadPtr> waiters;
    std::unordered_map<std::string, std::shared_ptr<Asset>> assets;  // by entry name
    ParsedEntries parsed;                                            // entries parsed on a worker and not built yet
    std::set<std::string> decoding;                                  // entries being read (cycle guard)
    Clock::time_point started = Clock::now();
    bool open() const { return bundle != nullptr; }
  };
  using BundlePtr = std::shared_ptr<Bundle>;

  explicit Impl(WebClient& client) : web(client) {}

  WebClient& web;
  LogMode logMode = LogMode::JustErrors;
  ProtectedBundles protectedBundles;
  std::string baseUrl;
  std::string cacheFolderSet;
  mutable std::string cacheFolderResolved;

  std::optional<BundleManifest> manifest;
  std::shared_ptr<WebRequest> manifestRequest;
  OperationPtr manifestOp;
  Clock::time_point manifestStarted;
  std::vector<LoadPtr> awaitingManifest;
  std::vector<std::string> prefetchAwaitingManifest;

  std::map<std::string, BundlePtr> bundles;
  // Loads whose bundles are all open, in the order they became so: built within the Poll's share,
  // answered in this order. An entry with `built` set waits only for its answer.
  struct Ready {
    LoadPtr load;
    bool built = false;
    std::shared_ptr<Asset> asset;
    std::string error;
    bool held = false;  // its build spent the share of Poll `heldIn`: its answer waits for the next Poll
    uint64_t heldIn = 0;
  };
  std::deque<Ready> ready;
  bool building = false;
  Released released;                      // by the builds of the current BuildReady
  std::shared_ptr<WebRequest> buildStep;  // the next Poll's turn of BuildReady
  Clock::duration buildShare = kBuildShare;
  // What the current Poll has spent of its share.
  struct Share {
    uint64_t poll = 0;
    Clock::duration spent{};
    bool built = false;     // at least one build: a Poll always makes progress
    bool answered = false;  // a held answer: nothing more is built
  } share;
  std::vector<OperationPtr> pending;
  std::vector<std::function<void()>> later;
  // The built assets of the bundles a Clear dropped, freed over the next Polls (FreeDropped).
  std::deque<std::shared_ptr<Asset>> dropped;
  std::shared_ptr<WebRequest> dropStep;
  std::shared_ptr<WebRequest> tick;
  uint64_t generation = 0;  // bumped by Clear: deferred steps of an earlier generation do not run
  bool closing = false;

  bool verbose() const { return logMode == LogMode::All; }
  void Progress(const std::string& text) const {
    if (verbose()) Debug::Log(std::string(kTag) + text);
  }

  const std::string& CacheFolder() const {
    cacheFolderResolved = cacheFolderSet.empty() ? Settings::Current().ResolvedCacheFolder() : cacheFolderSet;
    return cacheFolderResolved;
  }
  DownloadCache Cache() const { return DownloadCache(CacheFolder()); }

  bool IsProtected(std::string_view name) const {
    return protectedBundles.isProtected && protectedBundles.isProtected(name);
  }

  // --- operations -------------------------------------------------------------------------------

  OperationPtr NewOperation() {
    auto op = std::make_shared<Operation>();
    pending.push_back(op);
    return op;
  }

  void Complete(const OperationPtr& op, std::shared_ptr<Asset> asset, std::string error) {
    if (op->done) return;
    std::erase(pending, op);
    op->asset = error.empty() ? std::move(asset) : nullptr;
    op->error = std::move(error);
    op->done = true;
    if (op->onDone) op->onDone(*op);
  }

  void Finish(const LoadPtr& load, std::shared_ptr<Asset> asset, std::string error) {
    if (load->finished) return;
    load->finished = true;
    if (error.empty()) Progress("loaded " + load->bundle + ";" + load->asset + " in " + Milliseconds(load->started));
    Complete(load->op, std::move(asset), std::move(error));
  }

  // Runs `step` from the web client's next Poll.
  void Later(std::function<void()> step) {
    later.push_back(std::move(step));
    if (!tick) {
      tick = web.Get("about:deferred", [this](WebRequest&) {
        tick.reset();
        RunLater();
      });
    }
  }

  void RunLater() {
    std::vector<std::function<void()>> steps = std::move(later);
    later.clear();
    const uint64_t started = generation;
    for (auto& step : steps) {
      if (generation != started) break;
      step();
    }
  }

  void FailLater(const LoadPtr& load, std::string error) {
    Later([this, load, error = std::move(error)]() mutable { Finish(load, nullptr, std::move(error)); });
  }

  // --- manifest ---------------------------------------------------------------------------------

  void StartManifest(const OperationPtr& op) {
    if (manifestRequest) {
      web.Abort(*manifestRequest);
      manifestRequest.reset();
      OperationPtr superseded = manifestOp;
      Later([this, superseded] {
        Complete(superseded, nullptr, std::string(kTag) + "superseded by a later Initialize");
      });
    }
    manifestOp = op;
    manifestStarted = Clock::now();
    // Read and checked on a worker as its body comes in: a catalogue of a thousand bundles takes
    // milliseconds.
    auto read = std::make_shared<ManifestRead>();
    manifestRequest = web.GetThenRun(
        url::Join(baseUrl, BundleManifest::PlatformFolder),
        [read, limits = BundleManifest::Limits::FromSettings()](std::vector<uint8_t>& body) {
          read->size = body.size();
          read->manifest = BundleManifest::ReadBundleBytes(std::move(body), limits);
          if (read->manifest) read->problems = read->manifest->Problems();
        },
        [this, read](WebRequest& request) { OnManifest(request, *read); }, {}, true);
  }

  // The manifest as the worker read it.
  struct ManifestRead {
    size_t size = 0;
    Result<BundleManifest> manifest = Fail("not read");
    std::vector<std::string> problems;
  };

  void OnManifest(WebRequest& request, ManifestRead& read) {
    manifestRequest.reset();
    OperationPtr op = std::move(manifestOp);
    manifestOp.reset();
    std::string error;
    if (!request.succeeded()) {
      error = "manifest download failed: " + request.error();
    } else if (read.manifest) {
      for (const std::string& problem : read.problems) Debug::LogWarning(std::string(kTag) + problem);
      Progress("manifest " + std::string(BundleManifest::PlatformFolder) + ": " +
               std::to_string(read.manifest->bundles.size()) + " bundles, " + std::to_string(read.size) +
               " bytes from network in " + Milliseconds(manifestStarted));
      manifest = std::move(*read.manifest);
    } else {
      error = read.manifest.error();
    }
    if (!error.empty()) {
      error = std::string(kTag) + error;
      Debug::LogError(error);
    }
    std::vector<LoadPtr> loads = std::move(awaitingManifest);
    awaitingManifest.clear();
    if (op) Complete(op, nullptr, error);
    for (const LoadPtr& load : loads) {
      if (manifest)
        Begin(load);
      else
        Finish(load, nullptr, error.empty() ? std::string(kTag) + "no manifest" : error);
    }
    std::vector<std::string> prefetches = std::move(prefetchAwaitingManifest);
    prefetchAwaitingManifest.clear();
    if (manifest)
      for (const std::string& name : prefetches) Prefetch(name);
  }

  // --- loads ------------------------------------------------------------------------------------

  void Begin(const LoadPtr& load) {
    auto dependencies = manifest->GetAllDependencies(load->bundle);
    if (!dependencies) {
      FailLater(load, std::string(kTag) + dependencies.error());
      return;
    }
    std::vector<std::string>& needs = *dependencies;
    needs.push_back(load->bundle);
    load->remaining = needs.size();
    for (const std::string& name : needs) {
      BundlePtr bundle = Ensure(name);
      if (!bundle) {
        FailLater(load, std::string(kTag) + "bundle " + Quoted(name) + " is not listed in the manifest");
        return;
      }
      if (bundle->open())
        --load->remaining;
      else
        bundle->waiters.push_back(load);
    }
    if (load->remaining == 0) Later([this, load] { MakeReady(load); });
  }

  void Prefetch(const std::string& name) {
    if (!manifest->Find(name)) return;
    auto dependencies = manifest->GetAllDependencies(name);
    if (!dependencies) return;
    std::vector<std::string> needs = std::move(*dependencies);
    needs.push_back(name);
    for (const std::string& need : needs) Ensure(need);
  }

  // The record of `name`, created (and its fetch started) when it is not known yet.
  BundlePtr Ensure(const std::string& name) {
    if (auto it = bundles.find(name); it != bundles.end()) return it->second;
    const BundleManifest::Bundle* listed = manifest->Find(name);
    if (!listed) return nullptr;
    auto bundle = std::make_shared<Bundle>();
    bundle->name = name;
    bundle->hash = listed->hash;
    bundle->size = listed->size;
    bundle->isProtected = IsProtected(name);
    bundle->dependencies = manifest->GetAllDependencies(name).value_or({});
    bundles.emplace(name, bundle);
    if (bundle->isProtected) {
      Download(bundle);
    } else {
      bundle->cacheStepQueued = true;
      FromCache(bundle);
    }
    return bundle;
  }

  bool Current(const BundlePtr& bundle) const {
    auto it = bundles.find(bundle->name);
    return it != bundles.end() && it->second == bundle;
  }

  // What a worker made of a bundle's bytes: the open bundle, or the reason it failed.
  struct Prepared {
    bool found = true;                          // a cache read: a checked copy was there
    std::string note;                           // a cache read: a damaged copy was removed
    std::string decryptError;                   // logged as it stands before the failure
    std::string failure;                        // the reason the bundle fails
    std::string storeError;                     // the copy for the cache could not be written
    std::shared_ptr<const AssetBundle> opened;  // set when the bundle is ready
    ParsedEntries parsed;                       // its entries, when opened on a worker
    size_t size = 0;                            // bytes received
  };

  // The cache read, its check, the opening of the container and the parsing of its entries run on
  // a worker; the outcome is handled here, on the engine thread, in the order the reads were started.
  void FromCache(const BundlePtr& bundle) {
    auto prepared = std::make_shared<Prepared>();
    bundle->request = web.RunTask(
        [prepared, cache = Cache(), name = bundle->name, hash = bundle->hash, size = bundle->size,
         limits = ParseLimits(), workers = &web.workers()] {
          auto bytes = cache.Find(name, hash, size, &prepared->note);
          prepared->found = bytes.has_value();
          if (bytes) {
            auto opened = AssetBundle::Open(name, std::move(*bytes));
            if (opened)
              prepared->opened = std::move(*opened);
            else
              prepared->failure = opened.error();
          }
          if (prepared->opened) prepared->parsed = ParseEntries(*prepared->opened, limits, *workers);
        },
        [this, bundle, prepared](WebRequest&) {
          bundle->request.reset();
          bundle->cacheStepQueued = false;
          if (!Current(bundle)) return;
          if (!prepared->note.empty())
            Debug::LogWarning(std::string(kTag) + "bundle " + Quoted(bundle->name) + ": " + prepared->note);
          if (!prepared->found) {
            Download(bundle);
            return;
          }
          if (!prepared->opened) {
            FailBundle(bundle, prepared->failure);
            return;
          }
          bundle->parsed = std::move(prepared->parsed);
          Opened(bundle, std::move(prepared->opened), "from cache");
        });
  }

  void Download(const BundlePtr& bundle) {
    // The body may not pass the size the manifest lists (a listed size of 0 is an empty file).
    WebRequest::Options options;
    options.maxBytes = std::max<int64_t>(1, static_cast<int64_t>(std::min<uint64_t>(bundle->size, INT64_MAX)));
    const std::string url = url::Join(baseUrl, bundle->name);
    if (bundle->isProtected) {
      bundle->request = web.Get(
          url, [this, bundle](WebRequest& request) { OnDownloaded(bundle, request); }, options);
      return;
    }
    // The checks, the opening and the parsing start on a worker as soon as the body is in; ahead of
    // the prefetches' when a load waits for the bundle.
    auto prepared = std::make_shared<Prepared>();
    bundle->request = web.GetThenRun(
        url,
        [prepared, name = bundle->name, hash = bundle->hash, size = bundle->size, cache = Cache(),
         limits = ParseLimits(), workers = &web.workers()](std::vector<uint8_t>& body) {
          PrepareAndParse(*prepared, std::move(body), name, hash, size, false, {}, &cache, limits, *workers);
        },
        [this, bundle, prepared](WebRequest& request) {
          bundle->request.reset();
          if (!Current(bundle)) return;
          if (!request.succeeded()) {
            FailBundle(bundle, "download failed: " + request.error());
            return;
          }
          OnPrepared(bundle, *prepared, true);
        },
        options, !bundle->waiters.empty());
  }

  // The checks against the manifest, the decryption and the opening of the container run on a
  // worker (the decryption there only through the hook made for it).
  static void Prepare(Prepared& out, std::vector<uint8_t> bytes, const std::string& name, const std::string& hash,
                      uint64_t listedSize, bool isProtected, const ProtectedBundles::Decryptor& decrypt) {
    // The manifest hashes the file as served: for a protected bundle the encrypted file. A
    // protected bundle the server sends plain cannot carry that hash and is taken as it is.
    const bool servedPlain = isProtected && BundleFormat::HasSignature(bytes);
    if (!servedPlain && BundleManifest::HashOf(bytes) != hash) {
      out.failure = "content does not match the manifest's hash (" + std::to_string(bytes.size()) +
                    " bytes received, " + std::to_string(listedSize) + " listed)";
      return;
    }
    if (!servedPlain && bytes.size() != listedSize) {
      out.failure = "size does not match the manifest's (" + std::to_string(bytes.size()) + " bytes received, " +
                    std::to_string(listedSize) + " listed)";
      return;
    }
    if (decrypt) {
      if (auto decrypted = decrypt(bytes); !decrypted) {
        out.decryptError = decrypted.error();
        out.failure = decrypted.error().empty() ? "cannot be decrypted" : decrypted.error();
        return;
      }
    }
    out.size = bytes.size();
    auto opened = AssetBundle::Open(name, std::move(bytes));
    if (!opened) {
      out.failure = opened.error();
      return;
    }
    out.opened = std::move(*opened);
  }

  // On a worker: Prepare, then the parsing of the entries, with the copy for the cache (when there
  // is one) written beside the parsing once the bytes are checked.
  static void PrepareAndParse(Prepared& out, std::vector<uint8_t> bytes, const std::string& name,
                              const std::string& hash, uint64_t listedSize, bool isProtected,
                              const ProtectedBundles::Decryptor& decrypt, const DownloadCache* cache,
                              const ParseLimits& limits, TaskPool& workers) {
    Prepare(out, std::move(bytes), name, hash, listedSize, isProtected, decrypt);
    if (!out.opened) return;
    std::function<void()> store;
    if (cache)
      store = [&] {
        if (auto stored = cache->Store(name, hash, out.opened->bytes()); !stored) out.storeError = stored.error();
      };
    out.parsed = ParseEntries(*out.opened, limits, workers, store);
  }

  // A protected bundle's download (one that is not protected is read on a worker as its body comes in).
  void OnDownloaded(const BundlePtr& bundle, WebRequest& request) {
    bundle->request.reset();
    if (!Current(bundle)) return;
    if (!request.succeeded()) {
      FailBundle(bundle, "download failed: " + request.error());
      return;
    }
    ProtectedBundles::Decryptor decrypt;
    bool decryptLogs = false;  // the engine-thread hook logs its own error
    if (bundle->isProtected) {
      if (protectedBundles.decryptor) {
        decrypt = protectedBundles.decryptor(bundle->name);
      } else {
        decrypt = [this, name = bundle->name](std::vector<uint8_t>& bytes) {
          return protectedBundles.decrypt(name, bytes);
        };
        decryptLogs = true;
      }
    }
    // The engine-thread hook keeps the whole step here (its entries are then parsed as they are built).
    if (decryptLogs) {
      Prepared prepared;  // a protected bundle is never cached
      Prepare(prepared, request.TakeData(), bundle->name, bundle->hash, bundle->size, true, decrypt);
      OnPrepared(bundle, prepared, !decryptLogs);
      return;
    }
    auto prepared = std::make_shared<Prepared>();  // a protected bundle is never cached
    bundle->request = web.RunTask(
        [prepared, bytes = request.TakeData(), name = bundle->name, hash = bundle->hash, size = bundle->size,
         decrypt = std::move(decrypt), limits = ParseLimits(), workers = &web.workers()]() mutable {
          PrepareAndParse(*prepared, std::move(bytes), name, hash, size, true, decrypt, nullptr, limits, *workers);
        },
        [this, bundle, prepared](WebRequest&) {
          bundle->request.reset();
          if (Current(bundle)) OnPrepared(bundle, *prepared, true);
        });
  }

  void OnPrepared(const BundlePtr& bundle, Prepared& prepared, bool logDecryptError) {
    if (logDecryptError && !prepared.decryptError.empty()) Debug::LogError(prepared.decryptError);
    if (!prepared.opened) {
      FailBundle(bundle, prepared.failure);
      return;
    }
    if (!prepared.storeError.empty())
      Debug::LogWarning(std::string(kTag) + "bundle " + Quoted(bundle->name) + " not cached: " + prepared.storeError);
    bundle->parsed = std::move(prepared.parsed);
    Opened(bundle, std::move(prepared.opened),
           std::string(bundle->isProtected ? "from network, decrypted" : "from network") + " (" +
               std::to_string(prepared.size) + " bytes)");
  }

  void Opened(const BundlePtr& bundle, std::shared_ptr<const AssetBundle> opened, const std::string& source) {
    bundle->bundle = std::move(opened);
    Progress("bundle " + Quoted(bundle->name) + ": " + std::to_string(bundle->bundle->bytes().size()) + " bytes " +
             source + " in " + Milliseconds(bundle->started));
    std::vector<LoadPtr> waiters = std::move(bundle->waiters);
    bundle->waiters.clear();
    for (const LoadPtr& load : waiters)
      if (!load->finished && --load->remaining == 0) MakeReady(load);
  }

  void FailBundle(const BundlePtr& bundle, const std::string& why) {
    std::string error = std::string(kTag) + "bundle " + Quoted(bundle->name) + ": " + why;
    Debug::LogError(error);
    bundles.erase(bundle->name);  // the next load tries again
    std::vector<LoadPtr> waiters = std::move(bundle->waiters);
    bundle->waiters.clear();
    for (const LoadPtr& load : waiters) Answer(load, nullptr, error);
  }

  // --- decoding ---------------------------------------------------------------------------------

  void MakeReady(const LoadPtr& load) {
    Ready entry;
    entry.load = load;
    ready.push_back(std::move(entry));
    BuildReady();
  }

  // Answers `load` in its turn: after the ready loads before it.
  void Answer(const LoadPtr& load, std::shared_ptr<Asset> asset, std::string error) {
    if (ready.empty()) {
      Finish(load, std::move(asset), std::move(error));
      return;
    }
    Ready entry;
    entry.load = load;
    entry.built = true;
    entry.asset = std::move(asset);
    entry.error = std::move(error);
    ready.push_back(std::move(entry));
    BuildReady();
  }

  Share& PollShare() {
    if (share.poll != web.pollCount()) share = Share{web.pollCount()};
    return share;
  }
  bool MayBuild() {
    const Share& s = PollShare();
    return !s.answered && (!s.built || s.spent < buildShare);
  }

  // Builds and answers the ready loads in order while the Poll's share lasts; the rest wait for the
  // next Poll.
  void BuildReady() {
    if (building) return;  // an answer that makes another load ready: the loop below takes it
    building = true;
    const uint64_t started = generation;
    while (!ready.empty() && generation == started) {
      Ready& next = ready.front();
      if (next.held && next.heldIn == web.pollCount()) break;
      if (next.held) {
        // An answer held back by a spent share: the rest of this Poll is left to its own work.
        PollShare().answered = true;
      } else if (!next.built) {
        if (!MayBuild()) break;
        const auto start = Clock::now();
        next.built = true;
        if (auto decoded = Decode(next.load))
          next.asset = std::move(*decoded);
        else
          next.error = decoded.error();
        Share& spent = PollShare();
        spent.spent += Clock::now() - start;
        spent.built = true;
        if (next.asset && spent.spent >= buildShare) {
          next.held = true;
          next.heldIn = web.pollCount();
          break;
        }
      }
      Ready done = std::move(next);
      ready.pop_front();
      Finish(done.load, std::move(done.asset), std::move(done.error));
    }
    if (!ready.empty() && generation == started && !buildStep) {
      buildStep = web.NextPoll([this] {
        buildStep.reset();
        BuildReady();
      });
    }
    if (!released.empty()) ReleaseLater(std::make_shared<Released>(std::exchange(released, {})));
    building = false;
  }

  // The asset `load` asks for, built from its open bundles; null for a load already finished.
  Result<std::shared_ptr<Asset>> Decode(const LoadPtr& load) {
    if (load->finished) return std::shared_ptr<Asset>();
    auto it = bundles.find(load->bundle);
    if (it == bundles.end() || !it->second->open())
      return Fail(std::string(kTag) + "bundle " + Quoted(load->bundle) + " was unloaded before the load finished");
    auto asset = Entry(*it->second, load->asset);
    if (!asset) return Fail(std::string(kTag) + asset.error());
    if (load->wantTemplate && !std::dynamic_pointer_cast<Prefab>(*asset))
      return Fail(std::string(kTag) + "entry " + Quoted(load->asset) + " of bundle " + Quoted(load->bundle) +
                  " is not a model template");
    return asset;
  }

  // The asset of `entryName` in `bundle`, read once and then shared.
  Result<std::shared_ptr<Asset>> Entry(Bundle& bundle, std::string_view entryName) {
    const BundleEntry* entry = bundle.bundle->Find(entryName);
    if (!entry) return Fail("bundle " + Quoted(bundle.name) + " has no entry " + Quoted(entryName));
    if (auto it = bundle.assets.find(entry->name); it != bundle.assets.end()) return it->second;
    if (!bundle.decoding.insert(entry->name).second)
      return Fail("entry " + Quoted(entry->name) + " of bundle " + Quoted(bundle.name) + " refers to itself");
    std::span<const uint8_t> bytes = *bundle.bundle->Read(entry->name);
    AssetLookup lookup = [this, &bundle](std::string_view kind, std::string_view name) {
      return Lookup(bundle, kind, name);
    };
    Result<std::shared_ptr<Asset>> asset = Fail("");
    // Keep the bundle alive while its own entries are read, even if a callback unloads it.
    auto keep = bundle.bundle;
    ParsedEntry parsed;
    if (auto p = bundle.parsed.find(entry->name); p != bundle.parsed.end()) {
      parsed = std::move(p->second);
      bundle.parsed.erase(p);
    }
    if (IsTemplateEntry(entry->name, bytes)) {
      TemplateReader::Options options;
      options.lookup = lookup;
      if (!parsed.source)
        parsed.source = TemplateReader::Parse(bytes, entry->name, TemplateReader::Limits(), options.maxTextureSize);
      asset = TemplateReader::Build(*parsed.source, options);
      released.push_back(std::move(parsed.source->document));
    } else {
      std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (!parsed.data) parsed.data = DataAssetReader::Parse(text, entry->name, json::Limits::FromSettings());
      asset = DataAssetReader::Build(*parsed.data, lookup);
    }
    bundle.decoding.erase(entry->name);
    if (!asset || !*asset) {
      const std::string& why = asset.error();
      return Fail("bundle " + Quoted(bundle.name) + ": " +
                  (why.empty() ? "entry " + Quoted(entry->name) + " cannot be read" : why));
    }
    bundle.assets.emplace(entry->name, *asset);
    return asset;
  }

  // References from an entry of `from`: the same bundle first, then its dependencies (the nearest
  // first).
  Result<std::shared_ptr<Asset>> Lookup(Bundle& from, std::string_view kind, std::string_view name) {
    if (!IsSafeAssetName(name)) return Fail("refused entry name " + Quoted(name));
    std::vector<Bundle*> places{&from};
    for (auto d = from.dependencies.rbegin(); d != from.dependencies.rend(); ++d) {
      auto it = bundles.find(*d);
      if (it == bundles.end() || !it->second->open())
        return Fail("dependency " + Quoted(*d) + " of bundle " + Quoted(from.name) + " is not loaded");
      places.push_back(it->second.get());
    }
    for (Bundle* place : places) {
      if (!place->bundle->Contains(name)) continue;
      auto asset = Entry(*place, name);
      if (!asset) return asset;
      bool fits = kind == "prefab" ? std::dynamic_pointer_cast<Prefab>(*asset) != nullptr
                                   : std::dynamic_pointer_cast<DataAsset>(*asset) != nullptr;
      if (!fits)
        return Fail("entry " + Quoted(name) + " of bundle " + Quoted(place->name) + " is not a " +
                    (kind == "prefab" ? "model template" : "data asset"));
      return asset;
    }
    return Fail("no entry " + Quoted(name) + " in bundle " + Quoted(from.name) + " or its dependencies");
  }

  // --- clearing ---------------------------------------------------------------------------------

  // Aborts every download and forgets all state; returns the operations that were pending.
  std::vector<OperationPtr> Forget() {
    ++generation;
    if (manifestRequest) web.Abort(*manifestRequest);
    if (tick) web.Abort(*tick);
    for (auto& [name, bundle] : bundles)
      if (bundle->request) web.Abort(*bundle->request);
    manifestRequest.reset();
    manifestOp.reset();
    tick.reset();
    manifest.reset();
    Drop(std::exchange(bundles, {}));
    awaitingManifest.clear();
    prefetchAwaitingManifest.clear();
    later.clear();
    ready.clear();
    if (buildStep) web.Abort(*buildStep);
    buildStep.reset();
    std::vector<OperationPtr> ops = std::move(pending);
    pending.clear();
    return ops;
  }

  // Forgets `gone` without freeing it in this frame (a re-initialisation's bundles took 1 ms and
  // more to free): the plain parts go to the release worker, the other built assets (templates with
  // their components and meshes, records that may hold them) are freed on this thread from the next
  // Polls on. Records still held elsewhere (a completion running) are left whole.
  void Drop(std::map<std::string, BundlePtr> gone) {
    auto plain = std::make_shared<DroppedBundles>();
    for (auto& [name, bundle] : gone) {
      if (bundle.use_count() != 1) continue;
      for (auto& [entry, asset] : bundle->assets) {
        if (asset->freesAnywhere())
          plain->assets.push_back(std::move(asset));
        else
          dropped.push_back(std::move(asset));
      }
      bundle->assets.clear();
      plain->parsed.push_back(std::move(bundle->parsed));
      plain->bundles.push_back(std::move(bundle->bundle));
    }
    gone.clear();
    if (!plain->bundles.empty()) ReleaseLater(std::move(plain));  // nothing to hand over: the worker stays asleep
    if (!dropped.empty() && !dropStep) dropStep = web.NextPoll([this] { FreeDropped(); });
  }

  void FreeDropped() {
    dropStep.reset();
    const auto until = Clock::now() + kFreeShare;
    do dropped.pop_front();
    while (!dropped.empty() && Clock::now() < until);
    if (!dropped.empty()) dropStep = web.NextPoll([this] { FreeDropped(); });
  }

  bool Busy() const {
    if (!pending.empty() || manifestRequest || !later.empty() || !ready.empty()) return true;
    for (const auto& [name, bundle] : bundles)
      if (bundle->request || bundle->cacheStepQueued) return true;
    return false;
  }
};

AssetBundleManager::AssetBundleManager(WebClient& web) : impl_(std::make_unique<Impl>(web)) {}

AssetBundleManager::~AssetBundleManager() {
  // Nothing may reach this manager from here on: completions still running get operations that
  // are already done.
  impl_->closing = true;
  for (const OperationPtr& op : impl_->Forget()) impl_->Complete(op, nullptr, std::string(kTag) + "destroyed");
  if (impl_->dropStep) impl_->web.Abort(*impl_->dropStep);  // what is left is freed here
}

void AssetBundleManager::SetLogMode(LogMode mode) { impl_->logMode = mode; }
AssetBundleManager::LogMode AssetBundleManager::logMode() const { return impl_->logMode; }
void AssetBundleManager::SetProtectedBundles(ProtectedBundles handler) { impl_->protectedBundles = std::move(handler); }

Result<void> AssetBundleManager::SetBaseDownloadingURL(const std::string& url) {
  auto fail = [](const std::string& why) { return Fail(std::string(kTag) + why); };
  std::string scheme = url::Scheme(url);
  if (scheme == "odr" || scheme == "res") return fail("base URL scheme not supported: " + scheme);
  if (scheme.empty()) return fail("base URL is not an absolute URL");
  if (!url::IsFetchableScheme(scheme)) return fail("base URL scheme not allowed: " + scheme);
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return fail("base URL contains spaces or control characters");
  impl_->baseUrl = url.back() == '/' ? url : url + "/";
  return {};
}

const std::string& AssetBundleManager::baseDownloadingURL() const { return impl_->baseUrl; }

AssetBundleManager::OperationPtr AssetBundleManager::Initialize() {
  Impl& m = *impl_;
  OperationPtr op = m.NewOperation();
  if (m.closing) {
    m.Complete(op, nullptr, std::string(kTag) + "destroyed");
  } else if (m.baseUrl.empty()) {
    m.Later([&m, op] { m.Complete(op, nullptr, std::string(kTag) + "no base downloading URL"); });
  } else {
    m.StartManifest(op);
  }
  return op;
}

bool AssetBundleManager::hasManifest() const { return impl_->manifest.has_value(); }

AssetBundleManager::OperationPtr AssetBundleManager::LoadAsset(const std::string& bundleName,
                                                               const std::string& assetName, bool wantTemplate) {
  Impl& m = *impl_;
  auto load = std::make_shared<Impl::Load>();
  load->op = m.NewOperation();
  load->bundle = bundleName;
  load->asset = assetName;
  load->wantTemplate = wantTemplate;
  if (m.closing) {
    m.Finish(load, nullptr, std::string(kTag) + "destroyed");
  } else if (!IsSafeBundleName(bundleName)) {
    m.FailLater(load, std::string(kTag) + "refused bundle name " + Quoted(bundleName));
  } else if (!IsSafeAssetName(assetName)) {
    m.FailLater(load, std::string(kTag) + "refused asset name " + Quoted(assetName));
  } else if (m.manifest) {
    m.Begin(load);
  } else if (m.manifestRequest) {
    m.awaitingManifest.push_back(load);
  } else {
    m.FailLater(load, std::string(kTag) + "no manifest: Initialize has not succeeded");
  }
  return load->op;
}

void AssetBundleManager::Prefetch(const std::string& bundleName) {
  Impl& m = *impl_;
  if (m.closing || !IsSafeBundleName(bundleName)) return;
  if (m.manifest) {
    m.Prefetch(bundleName);
  } else if (m.manifestRequest) {
    m.prefetchAwaitingManifest.push_back(bundleName);
  }
}

void AssetBundleManager::Unload(const std::string& bundleName) {
  auto it = impl_->bundles.find(bundleName);
  // A bundle still being fetched stays: loads are waiting for it.
  if (it != impl_->bundles.end() && it->second->open()) impl_->bundles.erase(it);
}

void AssetBundleManager::Clear() {
  Debug::Log("Clear all working cache.");
  Debug::Log("Unload all assets forcedly.");
  Debug::Log("Destroy handler.");
  for (const OperationPtr& op : impl_->Forget())
    impl_->Complete(op, nullptr, std::string(kTag) + "cleared before the operation finished");
}

void AssetBundleManager::SetBuildShare(std::chrono::microseconds share) {
  impl_->buildShare = std::max(share, std::chrono::microseconds(0));
}

void AssetBundleManager::PruneCache(int64_t expirationSeconds) {
  // A cache of a few thousand copies takes milliseconds to list: the cache's own thread reads the
  // folder, and a task brings the count back to this thread for the log.
  const std::shared_future<size_t> count = impl_->Cache().PruneLater(expirationSeconds);
  const bool verbose = impl_->verbose();
  impl_->web.RunTask([count] { count.wait(); },
                     [count, verbose](WebRequest&) {
                       if (verbose)
                         Debug::Log(std::string(kTag) + "pruned " + std::to_string(count.get()) + " cached bundles");
                     });
}

void AssetBundleManager::SetCacheFolder(std::string folder) { impl_->cacheFolderSet = std::move(folder); }
const std::string& AssetBundleManager::cacheFolder() const { return impl_->CacheFolder(); }

bool AssetBundleManager::busy() const { return impl_->Busy(); }

}  // namespace engine
