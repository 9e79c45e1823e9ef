/*
 * Checks that a file written through AtomicFile is replaced whole or left as it was, using real
 * files in a temporary folder. The tests write, read the result back with Read, then count the
 * folder's other names with Others, so a leftover temporary shows up as a wrong count. A
 * step-by-step write goes Open, Append, Commit; the static Write does the job in one call.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/core/AtomicFile.h"
#include "tests/support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = temp_.path(); }

  // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Names in the folder other than `keep`: temporaries left behind.
  size_t Others(const std::string& keep) const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.path().filename() != keep;
    return n;
  }

  avs::testing::TempFolder temp_{"atomic"};
  fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesARegularFileWholeAndLeavesNoTemporary) {
  const fs::path path = dir_ / "out.bin";
  for (std::string_view text : {"first", "second, longer"}) {
    auto written = AtomicFile::Write(path, text);
    ASSERT_TRUE(written) << written.error();
  }
  EXPECT_EQ(Read(path), "second, longer");
  EXPECT_EQ(Others("out.bin"), 0u);

  // A write that is never committed leaves the old file and nothing else.
  {
    // The inner scope ends the object's life without a Commit, so the checks after it see what its
    // destructor leaves behind.
    AtomicFile file(path);
    auto opened = file.Open();
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_TRUE(file.Append(std::string_view("abandoned")));
  }
  EXPECT_EQ(Read(path), "second, longer");
  EXPECT_EQ(Others("out.bin"), 0u);

  auto missing = AtomicFile::Write(dir_ / "missing" / "out.bin", std::string_view("x"));
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error().find("cannot write"), std::string::npos) << missing.error();
}

TEST_F(AtomicFileTest, ConcurrentWritesOfOnePathUseTheirOwnTemporaries) {
  const fs::path path = dir_ / "shared.png";
  AtomicFile a(path), b(path);
  for (AtomicFile* file : {&a, &b}) {
    auto opened = file->Open();
    ASSERT_TRUE(opened) << opened.error();
  }
  // Both are open before either commits, and the later, shorter write must win: had they shared a
  // temporary, the 1000 and 10 bytes would mix.
  a.Append(std::string(1000, 'a'));
  b.Append(std::string(10, 'b'));
  auto committed = a.Commit();
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_EQ(Read(path), std::string(1000, 'a'));
  committed = b.Commit();
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_EQ(Read(path), std::string(10, 'b'));
  EXPECT_EQ(Others("shared.png"), 0u);
}

TEST_F(AtomicFileTest, NeverReplacesWhatIsNotARegularFile) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = dir_ / "folder";
  fs::create_directories(folder);
  std::ofstream(dir_ / "target") << "kept";
  const fs::path link = dir_ / "link";
  fs::create_symlink(dir_ / "target", link);

  for (const fs::path& path : {fifo, folder, link, fs::path("/dev/null")}) {
    // symlink_status looks at the link itself; status would follow it and report the target's
    // type.
    const auto before = fs::symlink_status(path).type();
    auto written = AtomicFile::Write(path, std::string_view("picture"));
    EXPECT_FALSE(written) << path;
    EXPECT_NE(written.error().find("not a regular file"), std::string::npos) << written.error();
    EXPECT_EQ(fs::symlink_status(path).type(), before) << path;
  }
  // Writing through the link would have changed this text.
  EXPECT_EQ(Read(dir_ / "target"), "kept");
  EXPECT_EQ(Others("target"), 3u);  // pipe, folder, link: no temporaries
}

}  // namespace
