// A VRM avatar (the sample avatar exported with SaveAvatarAsVrm and loaded back with LoadVrmRuntime)
// takes the accessories usable on it and the host's tracking like a parts avatar; other part models
// change nothing on it. Time driven by frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "avatar/Avatar.h"
#include "engine/core/Scene.h"
#include "engine/math/Euler.h"
#include "parts/accessories/AccessoryController.h"
#include "parts/accessories/AccessoryPet.h"
#include "parts/accessories/AccessoryPoint.h"
#include "tests/vrm/LoadedVrmFixture.h"

namespace avs {
namespace {

class VrmAccessoryTest : public testing::LoadedVrmFixture {
 protected:
  void SetUp() override {
    LoadedVrmFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Frames(5);
  }
  // Sends UpdateAllParts and returns every callback line up to and including its answer.
  std::vector<std::string> Update(const std::string& parts) {
    const size_t from = lines().size();
    Call("UpdateAllParts", parts);
    WaitFor("UpdateAllParts", from);
    Frames(2);
    return {lines().begin() + std::ptrdiff_t(from), lines().end()};
  }
  size_t Count(engine::Transform& t) {
    size_t n = 1;
    for (engine::Transform* c : t.children()) n += Count(*c);
    return n;
  }
  // Yaw, pitch and roll of a bone relative to the avatar.
  glm::vec3 Angles(const engine::Transform& t) {
    glm::vec3 e = engine::EulerFromQuat(glm::inverse(avatar().transform().rotation()) * t.rotation());
    for (int i = 0; i < 3; ++i) e[i] = engine::WrapAngle180(e[i]);
    return e;
  }
};

TEST_F(VrmAccessoryTest, APetGoesOnThePetPointOtherPartsChangeNothingAndTrackingTurnsTheHead) {
  ASSERT_TRUE(avatar().accessory);
  AccessoryPoint* point = nullptr;
  for (AccessoryPoint* p : avatar().gameObject().GetComponentsInChildren<AccessoryPoint>(true))
    if (p->Match("pet")) point = p;
  ASSERT_TRUE(point && point->GetAnchor(0));
  engine::Transform& anchor = *point->GetAnchor(0);
  EXPECT_TRUE(anchor.children().empty());

  const std::string pet = "Accessory,accessory_pet_c_0001,accessory_pet_c_0001_02.prefab,pet";
  EXPECT_EQ(Update(pet), std::vector<std::string>{"Complete;AvatarSceneManager;UpdateAllParts;" + pet + ";Success"});
  IAccessory* held = avatar().accessory->Held("pet");
  ASSERT_TRUE(held);
  EXPECT_NE(dynamic_cast<AccessoryPet*>(held), nullptr);
  EXPECT_TRUE(held->instance().transform().IsChildOf(anchor)) << "the copy hangs below the pet point";
  EXPECT_TRUE(held->instance().activeInHierarchy());
  EXPECT_EQ(player.scene().FindObjectsOfType<AccessoryPet>().size(), 1u);

  // Hair and glasses are not for VRM avatars: the update answers as usual and nothing changes.
  const size_t objects = Count(avatar().transform());
  for (const std::string parts : {"Hair,hair_f_0001,hair_f_0001.prefab",
                                  "Accessory,accessory_glasses_c_0001,accessory_glasses_c_0001_01.prefab"}) {
    EXPECT_EQ(Update(parts),
              std::vector<std::string>{"Complete;AvatarSceneManager;UpdateAllParts;" + parts + ";Success"});
    EXPECT_EQ(Count(avatar().transform()), objects) << parts;
    EXPECT_EQ(avatar().accessory->Held("pet"), held) << parts;
  }

  // The host's head angle turns the VRM avatar's head bone over some frames.
  engine::GameObject* headObject = avatar().gameObject().FindInChildren("head");
  ASSERT_TRUE(headObject);
  engine::Transform* head = &headObject->transform();
  const float before = Angles(*head).y;
  Call("SetTrackerActive", "true");
  Frames(120, "ang:0,15,0");
  EXPECT_GT(Angles(*head).y - before, 5.0f);
}

}  // namespace
}  // namespace avs
