#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/DataAsset.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

// The humanoid bones of a skeleton under the VRM 0.x humanoid bone names ("hips", "leftUpperArm",
// ...): a data asset listing, for each bone, the path of its transform relative to the model root.
class HumanoidBoneMap : public DataAsset {
 public:
  ENGINE_RECORD(HumanoidBoneMap)
  const TypeInfo* recordType() const override { return &StaticType(); }

  struct Entry {
    ENGINE_RECORD(Entry)
    std::string bone;  // VRM 0.x humanoid bone name
    std::string path;  // relative to the model root
  };
  std::vector<Entry> bones;

  // The VRM 0.x humanoid bone names, and the ones a humanoid must have.
  static const std::vector<std::string_view>& BoneNames();
  static const std::vector<std::string_view>& RequiredBoneNames();
  static bool IsBoneName(std::string_view name);

  // The transforms of one model: bone name to transform.
  class Bones {
   public:
    Transform* Get(std::string_view bone) const;
    size_t size() const { return found_.size(); }

   private:
    friend class HumanoidBoneMap;
    std::vector<std::pair<std::string, Ref<Transform>>> found_;
  };

  // Looks every listed bone up below `root`. Bones whose path finds nothing, and names that are no
  // humanoid bone, are left out and named in `problems` when given.
  Bones Resolve(Transform& root, std::vector<std::string>* problems = nullptr) const;
  // The required bones missing from `bones`.
  static std::vector<std::string> MissingRequired(const Bones& bones);
};

}  // namespace engine
