// Replay driver for fuzz targets when libFuzzer is not linked: runs every file of the corpus folders
// given on the command line, then a bounded number of deterministic mutations of each seed. Inputs
// a fuzzing run found interesting (a "found" subfolder, see scripts/fuzz) are replayed as they are.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Mutate(std::vector<uint8_t>& data, std::mt19937& random) {
  if (data.empty() || random() % 8 == 0) {
    data.push_back(static_cast<uint8_t>(random()));
    return;
  }
  switch (random() % 4) {
    case 0: data[random() % data.size()] = static_cast<uint8_t>(random()); break;
    case 1: data.resize(random() % data.size()); break;
    case 2: data.insert(data.begin() + random() % data.size(), static_cast<uint8_t>(random())); break;
    default: data[random() % data.size()] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> corpus;
  size_t found = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path root(argv[i]);
    if (std::filesystem::is_regular_file(root)) corpus.push_back(ReadFile(root));
    if (!std::filesystem::is_directory(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      if (entry.path().parent_path().filename() == "found") {
        const std::vector<uint8_t> input = ReadFile(entry.path());
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++found;
      } else {
        corpus.push_back(ReadFile(entry.path()));
      }
    }
  }
  if (corpus.empty()) corpus.emplace_back();
  std::mt19937 random(12345);
  size_t runs = 0;
  for (const auto& seed : corpus) {
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    std::vector<uint8_t> data = seed;
    for (int round = 0; round < 300; ++round, ++runs) {
      Mutate(data, random);
      LLVMFuzzerTestOneInput(data.data(), data.size());
      if (round % 50 == 49) data = seed;
    }
  }
  std::printf("fuzz replay: %zu seeds, %zu mutations, %zu found inputs\n", corpus.size(), runs, found);
  return 0;
}
