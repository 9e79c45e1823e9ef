#include "engine/content/DataAssetReader.h"

#include "engine/content/AssetReference.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/json/JsonRecord.h"

namespace engine {

namespace {

class DataResolver : public json::RefResolver {
 public:
  explicit DataResolver(const AssetLookup& lookup) : lookup_(lookup) {}
  Result<Object*> ResolveObject(const nlohmann::json&) const override {
    return Fail("a data asset cannot refer to scene objects");
  }
  Result<std::shared_ptr<Asset>> ResolveAsset(const nlohmann::json& value) const override {
    return AssetReference::Resolve(value, nullptr, lookup_);
  }

 private:
  const AssetLookup& lookup_;
};

}  // namespace

Result<nlohmann::json> DataAssetReader::Parse(std::string_view text, const json::Limits& limits) {
  return json::Parse(text, limits);
}

Result<std::shared_ptr<DataAsset>> DataAssetReader::Read(std::string_view text, std::string name,
                                                         const AssetLookup& lookup) {
  return Read(Parse(text, json::Limits::FromSettings()), std::move(name), lookup);
}

Result<std::shared_ptr<DataAsset>> DataAssetReader::Read(Result<nlohmann::json> parsed, std::string name,
                                                         const AssetLookup& lookup) {
  auto fail = [&](const std::string& message) { return Fail(name + ": " + message); };
  if (!parsed) return fail(parsed.error());
  nlohmann::json value = std::move(*parsed);
  if (!value.is_object()) return fail("a data asset is a JSON object");
  std::string typeName;
  if (auto it = value.find("type"); it != value.end()) {
    if (!it->is_string()) return fail("\"type\" must be a text");
    typeName = it->get<std::string>();
  }
  std::shared_ptr<DataAsset> asset;
  if (const auto* factory = typeName.empty() ? nullptr : DataAssetRegistry::Find(typeName)) {
    DataAssetRegistry::Made made = (*factory)();
    DataResolver resolver(lookup);
    static const nlohmann::json kNoFields = nlohmann::json::object();
    const nlohmann::json* fields = &kNoFields;
    if (auto it = value.find("fields"); it != value.end()) fields = &*it;
    if (!fields->is_object()) return fail("\"fields\" must be an object");
    if (auto read = json::Read(*made.asset->recordType(), made.record, *fields, &resolver); !read)
      return fail(typeName + ": " + read.error());
    asset = std::move(made.asset);
  } else {
    asset = std::make_shared<DataAsset>();
  }
  asset->name = std::move(name);
  asset->typeName = std::move(typeName);
  asset->json = std::move(value);
  return asset;
}

}  // namespace engine
