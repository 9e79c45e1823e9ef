/*
 * Feeds commands into the checker's remembered avatar and reads the result back as the text of one
 * LoadAvatarModel command, without a scene. The first test sets no path and keeps one instance for
 * its whole table, so changes pile up from case to case. The second sets a path before Start,
 * which reads the JSON file there, and follows that file from its first write through reload,
 * partial content and damage.
 */
#include "checker/AvatarCheckerDefault.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "tests/support/TempFolder.h"

using namespace avs;
namespace fs = std::filesystem;

namespace {

// The expected texts carry their separators, as in ":Tops,tops_f_0004,tops_f_0004_02.prefab:", so
// a match covers a whole entry and not just the start of a longer one.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(AvatarCheckerDefault, CommandsUpdateTheRememberedAvatarAsTheToolRunsThem) {
  AvatarCheckerDefault d;
  d.Start();
  const std::string start = d.Avatar().args;
  EXPECT_EQ(d.Avatar().method, "LoadAvatarModel");
  // rfind with position 0 can match only at the very start, so this pins the order of the first
  // entries and not just their presence.
  EXPECT_EQ(start.rfind("avatar_f_model,Avatar.prefab;Head,head_f_0001,head_f_0001_01.prefab:Ignore,Me:", 0), 0u)
      << start;
  EXPECT_FALSE(Has(start, "SetPersona")) << "the persona is kept, not sent";

  struct Case {
    ActionType type;
    CommandUnit unit;
    const char* expect;  // in the text afterwards; null: the text is unchanged
  };
  const Case cases[] = {
      {ActionType::Tops,
       {"UpdateAllParts", "Tops,tops_f_0004,tops_f_0004_02.prefab"},
       ":Tops,tops_f_0004,tops_f_0004_02.prefab:"},
      {ActionType::Setup,
       {"UpdateAllParts", "Set,setup_f_0002,setup_f_0002_03.prefab"},
       ":Set,setup_f_0002,setup_f_0002_03.prefab:"},
      {ActionType::Accessory,
       {"UpdateAllParts", "Accessory,accessory_pet_c_0001,accessory_pet_c_0001_02.prefab,pet"},
       ":Accessory,accessory_pet_c_0001,accessory_pet_c_0001_02.prefab,pet;"},
      {ActionType::HairColor, {"SetHairColor", "#123456"}, ";SetHairColor:#123456;"},
      {ActionType::AvatarActive, {"SetAvatarActive", "false"}, ";SetAvatarActive:false;"},
      // Left alone: the body, accessories on a point without a slot, units with too few pieces, the
      // persona, and every command after AvatarActive.
      {ActionType::Body, {"UpdateAllParts", "Body,body_f_0002,body_f_0002_01.prefab"}, nullptr},
      {ActionType::Accessory,
       {"UpdateAllParts", "Accessory,accessory_wings_c_0001,accessory_wings_c_0001_01.prefab,spineback"},
       nullptr},
      {ActionType::Accessory,
       {"UpdateAllParts", "Accessory,accessory_cap_c_0001,accessory_cap_c_0001_01.prefab"},
       nullptr},
      {ActionType::Hair, {"UpdateAllParts", "Hair,hair_f_0001"}, nullptr},
      {ActionType::Hair, {"UpdateAllParts", ""}, nullptr},
      {ActionType::Persona, {"SetPersona", "f_Cool"}, nullptr},
      {ActionType::EffectTrigger, {"SetEmotion", "sad"}, nullptr},
      {ActionType::DevSituations, {"SetHairColor", "#FFFFFF"}, nullptr},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because earlier changes stay in the object; a null case must leave
    // the whole text identical.
    const std::string before = d.Avatar().args;
    d.Parse(c.type, c.unit);
    const std::string after = d.Avatar().args;
    if (c.expect)
      EXPECT_TRUE(Has(after, c.expect)) << c.unit.args << "\n" << after;
    else
      EXPECT_EQ(after, before) << c.unit.method << " " << c.unit.args;
  }
  // The text never shows the persona, so only the field can tell that f_Cool was not taken over.
  EXPECT_EQ(d.cacheLoader.persona.args, "f_Normal");
  // The Tops case changed the avatar's text to tops_f_0004, yet the default loader keeps its own
  // value: commands change a separate set.
  EXPECT_EQ(d.defaultLoader.tops.bundle, "tops_f_0003") << "the default itself stays";
}

TEST(AvatarCheckerDefault, IsStoredAtomicallyAndReadBackAtStart) {
  avs::testing::TempFolder folder("checker-default");
  const fs::path path = folder / "out" / "avatar-checker-default.json";  // the folder is made on first write
  // Captures from before the first Start to the end, so the final count of warnings covers the
  // whole test.
  engine::Debug::Capture log;
  {
    AvatarCheckerDefault d;
    d.path = path;
    d.Start();  // missing: the default, quietly
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0u);
    EXPECT_FALSE(fs::exists(path)) << "nothing is written before a change";
    // No save call follows: the change must be on disk by the time this scope ends.
    d.Parse(ActionType::Hair, {"UpdateAllParts", "Hair,hair_c_0001,hair_c_0001.prefab"});
  }
  size_t files = 0;
  // The comma expression discards the entry and adds 1 for it; a leftover temporary would make the
  // count 2.
  for (const auto& e : fs::directory_iterator(path.parent_path())) files += (void(e), 1);
  EXPECT_EQ(files, 1u) << "no temporary is left beside it";
  AvatarCheckerDefault next;
  next.path = path;
  next.Start();
  EXPECT_TRUE(Has(next.Avatar().args, ":Hair,hair_c_0001,hair_c_0001.prefab:"));

  // A file of an older tool keeps the defaults of what it lacks.
  std::ofstream(path) << R"({"tops": {"header": "Tops", "bundle": "tops_f_0004", "prefab": "tops_f_0004_01"}})";
  // The same instance reads again. The file names only the tops, and the hair colour was never
  // changed here, so #604b3c must come from the defaults.
  next.Start();
  EXPECT_TRUE(Has(next.Avatar().args, ":Tops,tops_f_0004,tops_f_0004_01.prefab:"));
  EXPECT_TRUE(Has(next.Avatar().args, ";SetHairColor:#604b3c;"));

  // A damaged file: a warning, and the default avatar.
  AvatarCheckerDefault fresh;
  // In turn: cut-off JSON, a list instead of an object, a number where a part record belongs, and
  // an empty file. The instance still held tops_f_0004 from the read above, so equality with the
  // untouched one also shows that a failed read drops earlier values.
  for (const char* damaged : {"{\"tops\": ", "[1, 2]", "{\"tops\": 5}", ""}) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Start reads it.
    std::ofstream(path) << damaged;
    next.Start();
    EXPECT_EQ(next.Avatar().args, fresh.Avatar().args) << damaged;
  }
  EXPECT_EQ(log.Count(engine::LogType::Warning), 4u);
}
