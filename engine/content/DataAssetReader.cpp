/*
 * Builds data assets from JSON text in two stages joined by a DataAssetSource. Parse fills the
 * source with the asset, the references still to be resolved and any error text; Build takes the
 * asset out, resolves those references through the lookup and returns either the asset or the
 * error. Failures while parsing are stored rather than returned, so they surface only in Build.
 */
#include "engine/content/DataAssetReader.h"

#include "engine/content/AssetReference.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/json/JsonRecord.h"

namespace engine {

namespace {

Failure NoSceneObjects() { return Fail("a data asset cannot refer to scene objects"); }

// Resolves a record's references on the engine thread.
class DataResolver : public json::RefResolver {
 public:
  explicit DataResolver(const AssetLookup& lookup) : lookup_(lookup) {}
  Result<Object*> ResolveObject(const nlohmann::json&) const override { return NoSceneObjects(); }
  Result<std::shared_ptr<Asset>> ResolveAsset(const nlohmann::json& value) const override {
    return AssetReference::Resolve(value, nullptr, lookup_);
  }

 private:
  // Held by reference, so the lookup must outlive the resolver; Build keeps it as a local for one
  // call.
  const AssetLookup& lookup_;
};

// Reads a record on any thread: references to shaders and bundle entries wait for DataResolver;
// every other reference fails here as it would there (a data asset holds no meshes, materials or
// textures of its own).
class ParseResolver : public json::RefResolver {
 public:
  Result<Object*> ResolveObject(const nlohmann::json&) const override { return NoSceneObjects(); }
  Result<std::shared_ptr<Asset>> ResolveAsset(const nlohmann::json& value) const override {
    return AssetReference::Resolve(value, nullptr, nullptr);
  }
  // These are the keys AssetReference::Resolve can answer without a local Prefab. A malformed
  // value gives a null key and is not deferred, so it gets its error from ResolveAsset.
  bool DefersAsset(const nlohmann::json& value) const override {
    const std::string* key = AssetReference::KeyIn(value);
    return key && (*key == "shader" || *key == "data" || *key == "prefab");
  }
};

// Errors found before a record is made leave the source without an asset, which Build reports at
// once.
std::shared_ptr<DataAssetSource> Prepare(Result<nlohmann::json> parsed, std::string name) {
  auto source = std::make_shared<DataAssetSource>();
  auto fail = [&](const std::string& message) {
    source->error = name + ": " + message;
    return source;
  };
  if (!parsed) return fail(parsed.error());
  nlohmann::json value = std::move(*parsed);
  if (!value.is_object()) return fail("a data asset is a JSON object");
  std::string typeName;
  if (auto it = value.find("type"); it != value.end()) {
    if (!it->is_string()) return fail("\"type\" must be a text");
    typeName = it->get<std::string>();
  }
  std::shared_ptr<DataAsset> asset;
  std::optional<DataAssetRegistry::Made> typed;
  // An absent or empty type skips the registry, and a type for which Make gives nothing also ends
  // up as a plain DataAsset.
  if (!typeName.empty()) typed = DataAssetRegistry::Make(typeName);
  if (typed) {
    // A typed entry without "fields" is read as if it had an empty object; static, because the
    // pointer below outlives this line.
    static const nlohmann::json kNoFields = nlohmann::json::object();
    const nlohmann::json* fields = &kNoFields;
    if (auto it = value.find("fields"); it != value.end()) fields = &*it;
    if (!fields->is_object()) return fail("\"fields\" must be an object");
    DataAssetRegistry::Made& made = *typed;
    ParseResolver resolver;
    // The record stays with the source while its deferred fields wait, even when the read failed.
    source->asset = made.asset;
    // A failed read only records its message and carries on, so Build still receives the asset
    // together with the references collected so far.
    if (auto read = json::Read(*made.asset->recordType(), made.record, *fields, &resolver, &source->references); !read)
      fail(typeName + ": " + read.error());
    asset = std::move(made.asset);
  } else {
    asset = std::make_shared<DataAsset>();
  }
  asset->name = std::move(name);
  asset->typeName = std::move(typeName);
  // Moved only now, because fields points into value during the read above.
  asset->json = std::move(value);
  source->asset = std::move(asset);
  return source;
}

}  // namespace

std::shared_ptr<DataAssetSource> DataAssetReader::Parse(std::string_view text, std::string name,
                                                        const json::Limits& limits) {
  return Prepare(json::Parse(text, limits), std::move(name));
}

Result<std::shared_ptr<DataAsset>> DataAssetReader::Build(DataAssetSource& source, const AssetLookup& lookup) {
  // Moving the pointer out is what limits Build to one use per source.
  std::shared_ptr<DataAsset> asset = std::move(source.asset);
  if (!asset) return Fail(source.error);
  if (!source.references.empty()) {
    DataResolver resolver(lookup);
    // Deferred references are settled before the stored error is looked at, so a reference that
    // fails here is reported in place of a later-checked read error. The list is cleared on both
    // outcomes, while the local pointer still keeps the asset alive.
    auto set = json::SetDeferred(source.references, resolver);
    source.references.clear();
    if (!set) return Fail(asset->name + ": " + asset->typeName + ": " + set.error());
  }
  if (!source.error.empty()) return Fail(source.error);
  return asset;
}

Result<std::shared_ptr<DataAsset>> DataAssetReader::Read(std::string_view text, std::string name,
                                                         const AssetLookup& lookup) {
  // The temporary source returned by Parse lives until the full expression ends, so the reference
  // passed to Build stays valid throughout the call.
  return Build(*Parse(text, std::move(name), json::Limits::FromSettings()), lookup);
}

}  // namespace engine
