#pragma once
#include <string>
#include <vector>

#include "effects/GiftObject.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace avs {

// The copies made from one gift template, in creation order. A released copy is reused before a new
// one is made; at most `cap` copies are in play at once.
class GiftEffectPool {
 public:
  explicit GiftEffectPool(engine::Ref<GiftObject> tmpl) : template_(std::move(tmpl)) {}

  const std::string& presetName() const;
  GiftObject* templateObject() const { return template_.get(); }
  const std::vector<engine::Ref<GiftObject>>& objs() const { return objs_; }

  // The first copy not in play; else a new copy under `parent`, built as the next of the pool; null
  // when `cap` copies are in play (or the template is gone).
  GiftObject* GefObject(engine::Transform* parent, int cap);

 private:
  engine::Ref<GiftObject> template_;
  std::vector<engine::Ref<GiftObject>> objs_;
};

}  // namespace avs
