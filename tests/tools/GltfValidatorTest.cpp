// The Khronos glTF validator (npm gltf-validator, installed by scripts/setup) on every GLB of the
// sample catalogue: no errors (warnings and infos are allowed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "tests/support/TempFolder.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

TEST(GltfValidator, FindsNoErrorsInTheSampleCatalogue) {
  const char* source = std::getenv("AVS_SOURCE_DIR");
  // An unset variable gives a null pointer, which must not reach fs::path below, so the test stops
  // here.
  ASSERT_TRUE(source);
  fs::path validator = fs::path(source) / "tools" / "node_modules" / "gltf-validator";
  ASSERT_TRUE(fs::exists(validator)) << "run scripts/setup to install " << validator;
  const avs::testing::TempFolder temp("validate");
  const std::filesystem::path& dir = temp.path();
  auto bundles = SampleCatalogue::Build();
  ASSERT_TRUE(bundles) << bundles.error();
  auto written = SampleCatalogue::WriteContentFolder(*bundles, dir / "content");
  ASSERT_TRUE(written) << written.error();
  // Single quotes keep spaces in the paths from splitting arguments. Since 2>&1 follows the file
  // redirect, error output lands in report.txt as well, so a node that fails to start still
  // explains itself in the failure message.
  std::string command = "GLTF_VALIDATOR='" + validator.string() + "' node '" +
                        (fs::path(source) / "tests/tools/validate_gltf.mjs").string() + "' '" + (dir / "content").string() +
                        "' > '" + (dir / "report.txt").string() + "' 2>&1";
  int status = std::system(command.c_str());
  std::ifstream in(dir / "report.txt");
  std::string report{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(status, 0) << report;
  // The leading space matters: without it a count such as 10 with errors would match too.
  EXPECT_NE(report.find(" 0 with errors"), std::string::npos) << report;
}

}  // namespace
}  // namespace avs
