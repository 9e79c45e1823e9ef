// The sample avatar dressed from the generated catalogue over loopback HTTP and rendered headless:
// every change of an outfit answers Complete and changes the pixels where it should.
#include <cstdlib>

#include "engine/render/Image.h"
#include "engine/render/Png.h"
#include "engine/render/RenderToPng.h"
#include "tests/support/CatalogueFixture.h"

namespace avs::testing {
namespace {

namespace fs = std::filesystem;

// The regions below are pixel coordinates at this size; changing it means measuring them again.
constexpr int kSize = 512;

struct Box {
  int x0, y0, x1, y1;  // inclusive-exclusive, in a 512 x 512 picture
};

class OutfitRenderTest : public SampleAvatarFixture {
 protected:
  void SetUp() override {
    SampleAvatarFixture::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before any frame is run.
    if (IsSkipped() || HasFatalFailure()) return;
    Frames(5);
  }

  // The picture goes through a PNG on disk, which can then be kept for viewing. AVS_KEEP_PICTURES
  // must name an existing folder, as copy_file doesn't create one and throws on failure.
  engine::Image Render(const std::string& name) {
    const std::string path = (root / (name + ".png")).string();
    auto drawn = RenderToPng(player.scene(), path, kSize, kSize);
    EXPECT_TRUE(drawn) << drawn.error();
    auto read = engine::ReadPng(path);
    EXPECT_TRUE(read) << read.error();
    engine::Image image = read ? std::move(*read) : engine::Image{};
    if (const char* keep = std::getenv("AVS_KEEP_PICTURES")) fs::copy_file(path, fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing);
    return image;
  }
  // Updates the avatar and waits for the answer.
  std::string Update(const std::string& description) {
    // Taken before the call, so that WaitFor skips the answers of earlier updates, which have the
    // same name.
    const size_t from = lines().size();
    Call("UpdateAllParts", description);
    std::string answer = WaitFor("UpdateAllParts", from);
    Frames(3);
    return answer;
  }
  // Counts the pixels whose red, green and blue differences add up to more than 12; alpha is
  // ignored. Going from (100,100,100) to (104,104,104) gives 12 and doesn't count, while
  // (105,104,104) gives 13 and does.
  static int Changed(const engine::Image& a, const engine::Image& b, const Box& box) {
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x) {
        const uint8_t *p = a.At(x, y), *q = b.At(x, y);
        n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 12;
      }
    return n;
  }
};

TEST_F(OutfitRenderTest, EveryChangeOfTheOutfitShowsWhereItShould) {
  // The minimums below are small shares of these boxes: head covers 65 x 75 = 4875 pixels, of
  // which the hair step must change 80.
  const Box whole{0, 0, kSize, kSize}, head{225, 130, 290, 205}, torso{205, 185, 310, 290}, legs{215, 250, 300, 420},
      back{170, 160, 345, 230}, side{120, 340, 215, 440}, arms{215, 185, 300, 275};
  // The steps build on each other, so their order matters. "no-glasses" needs the glasses put on
  // earlier, and "small-short-neck" follows "small" so that only the neck differs.
  struct Step {
    const char* name;
    std::string description;
    Box where;
    int atLeast;
  } steps[] = {
      {"hair", "Hair,hair_f_0001,hair_f_0001.prefab", head, 80},
      {"tops-and-bottoms", "Tops,tops_f_0003,tops_f_0003_01.prefab:Bottoms,bottoms_f_0004,bottoms_f_0004_02.prefab",
       legs, 300},
      {"other-tops", "Tops,tops_f_0004,tops_f_0004_01.prefab", torso, 300},
      {"set-up", "Set,setup_f_0002,setup_f_0002_02.prefab", legs, 300},
      {"cap", "Accessory,accessory_cap_c_0001,accessory_cap_c_0001_01.prefab,headtop", head, 60},
      {"cap-on-ornament", "Accessory,accessory_cap_c_0002,accessory_cap_c_0002_01.prefab,headtop", head, 40},
      {"glasses", "Accessory,accessory_glasses_c_0001,accessory_glasses_c_0001_01.prefab,eyefront", head, 20},
      {"scarf", "Accessory,accessory_neck_c_0001,accessory_neck_c_0001_01.prefab,neckorigin", torso, 30},
      {"wings", "Accessory,accessory_wings_c_0001,accessory_wings_c_0001_01.prefab,spineback", back, 150},
      {"wings-selector", "Accessory,accessory_wings_c_0002,accessory_wings_c_0002_01.prefab,spineback", back, 100},
      {"pet", "Accessory,accessory_pet_c_0001,accessory_pet_c_0001_01.prefab,pet", side, 150},
      {"no-glasses", "Accessory,accessory_none_c_0001,none_c_0001_01.prefab,eyefront", head, 20},
      {"hair-colour", "SetHairColor:1e1a1a", head, 80},
      {"skin-colour", "SetSkinColor:805C45", arms, 1000},
      {"tiny", "SetBoneScale:f_Tiny", whole, 500},
      {"medium", "SetBoneScale:f_Medium", whole, 500},
      {"tall", "SetBoneScale:f_Tall", whole, 500},
      {"small", "SetBoneScale:f_Small", whole, 500},
      {"small-short-neck", "SetBoneScale:f_Small_ShortNeck", head, 100},
      {"small-long-neck", "SetBoneScale:f_Small_LongNeck", head, 100},
      {"male-tall-long-neck", "SetBoneScale:m_Tall_LongNeck", whole, 500},
  };
  engine::Image before = Render("outfit-0");
  for (const Step& s : steps) {
    const std::string answer = Update(s.description);
    // rfind from position 0 is a prefix test; whatever follows the last semicolon may vary.
    EXPECT_EQ(answer.rfind("Complete;AvatarSceneManager;UpdateAllParts;", 0), 0u) << s.name << ": " << answer;
    engine::Image after = Render(std::string("outfit-") + s.name);
    const int changed = Changed(before, after, s.where);
    // The count for the whole picture in the message tells a change in the wrong place from no
    // change at all.
    EXPECT_GE(changed, s.atLeast) << s.name << " changed " << changed << " pixels in its region, "
                                  << Changed(before, after, whole) << " in all";
    // Each picture becomes the baseline of the next step, also after a failed expectation, so
    // later steps are still measured on their own.
    before = std::move(after);
  }
}

}  // namespace
}  // namespace avs::testing
