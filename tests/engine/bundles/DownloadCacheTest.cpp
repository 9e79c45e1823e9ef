#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/DownloadCache.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Enough copies that a Prune's deletes are still running when the checks after it start.
constexpr int kCopies = 300;

std::vector<uint8_t> Bytes(int i) {
  std::vector<uint8_t> bytes(4096);
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(i * 31 + static_cast<int>(k));
  return bytes;
}
std::string Name(int i) { return "bundle_" + std::to_string(i); }
std::string Hash(int i) { return BundleManifest::HashOf(Bytes(i)); }

void Fill(const DownloadCache& cache) {
  for (int i = 0; i < kCopies; ++i) ASSERT_TRUE(cache.Store(Name(i), Hash(i), Bytes(i)));
}

size_t CountFiles(const fs::path& folder) {
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) files += entry.is_regular_file();
  return files;
}

// A Prune deletes its files on a worker, but for every Find and Store after it they are gone at
// once: a copy read after it is not found, a copy stored after it stays, and a second Prune does
// not count the files the first is still deleting.
TEST(DownloadCache, APruneIsOverForEveryReadAndWriteAfterIt) {
  avs::testing::TempFolder temp("downloadcache");
  const fs::path folder = temp / "cache";
  DownloadCache cache(folder);
  Fill(cache);
  temp.Write("cache/notes.txt", "not ours");
  temp.Write("cache/." + cache.PathOf(Name(0), Hash(0)).filename().string() + ".tmp-1-1", "left by a dead writer");

  EXPECT_EQ(cache.Prune(-1), kCopies + 1u);
  EXPECT_EQ(cache.Prune(-1), 0u);
  std::vector<int> stored;
  for (int i = kCopies - 1; i >= 0; i -= 30) {
    ASSERT_TRUE(cache.Store(Name(i), Hash(i), Bytes(i)));
    stored.push_back(i);
  }
  DownloadCache::WaitForRemovals();
  for (int i : stored) EXPECT_TRUE(cache.Find(Name(i), Hash(i), Bytes(i).size())) << i;
  EXPECT_EQ(CountFiles(folder), stored.size() + 1);  // and notes.txt

  Fill(cache);
  EXPECT_EQ(cache.Prune(-1), static_cast<size_t>(kCopies));
  for (int i : {kCopies - 1, kCopies / 2, 0}) EXPECT_FALSE(cache.Find(Name(i), Hash(i), Bytes(i).size())) << i;
  EXPECT_EQ(CountFiles(folder), 1u);
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

// PruneLater reads the folder on the deleting thread and returns at once; a Find or Store after it
// still meets the cache as the prune leaves it.
TEST(DownloadCache, APruneLaterIsOverForEveryReadAndWriteAfterIt) {
  avs::testing::TempFolder temp("downloadcache");
  const fs::path folder = temp / "cache";
  DownloadCache cache(folder);
  Fill(cache);
  const std::shared_future<size_t> removed = cache.PruneLater(-1);
  ASSERT_TRUE(cache.Store(Name(7), Hash(7), Bytes(7)));
  // The Store waited for the whole prune.
  ASSERT_EQ(removed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(removed.get(), static_cast<size_t>(kCopies));
  EXPECT_FALSE(cache.Find(Name(8), Hash(8), Bytes(8).size()));
  EXPECT_TRUE(cache.Find(Name(7), Hash(7), Bytes(7).size()));
  DownloadCache::WaitForRemovals();
  EXPECT_EQ(CountFiles(folder), 1u);
}

}  // namespace
}  // namespace engine
