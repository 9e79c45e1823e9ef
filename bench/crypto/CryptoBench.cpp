// The bundle cipher against OpenSSL's own AES-256-CBC on the same data in the same run, one key
// derivation, and the memory taken by decrypting a 20 MiB file.
//
// Ratios are throughput of ours / throughput of the baseline, measured alternately in one loop:
//   decrypt_ratio   Crypto::DecryptInto (key derivation, header, payload into a reused buffer) vs
//                   EVP AES-256-CBC decryption of the same ciphertext into a buffer
//   stream_ratio    Crypto::DecryptTo, the payload handed out in pieces and copied to a buffer
//   encrypt_ratio   Crypto::EncryptTo (MD5 of the content, three derivations, cipher) vs EVP
//                   encryption; encrypt_ratio_vs_evp_md5 also gives the baseline the MD5 pass the
//                   deterministic file layout needs
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "assets/AssetCryptoUtility.h"
#include "bench/support/AllocationCounter.h"
#include "engine/text/Base64.h"
#include "engine/crypto/Crypto.h"
#include "engine/crypto/Digest.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr size_t kPayload = 20u << 20;

const std::string& Password() {
  static const std::string password = engine::Crypto::GeneratePassword("bench-key");
  return password;
}

const std::vector<uint8_t>& Plain() {
  static const std::vector<uint8_t> plain = [] {
    std::vector<uint8_t> out(kPayload);
    uint32_t v = 1;
    for (auto& b : out) b = static_cast<uint8_t>((v = v * 1664525u + 1013904223u) >> 24);
    return out;
  }();
  return plain;
}

const std::vector<uint8_t>& EncryptedFile() {
  static const std::vector<uint8_t> file = engine::Crypto::Encrypt(Plain(), Password())->bytes;
  return file;
}

void Evp(bool encrypt, const uint8_t* key, const uint8_t* iv, const uint8_t* in, size_t size, uint8_t* out) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int n = 0;
  EVP_CipherUpdate(ctx, out, &n, in, static_cast<int>(size));
  EVP_CipherFinal_ex(ctx, out + n, &n);
  EVP_CIPHER_CTX_free(ctx);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_DecryptVsEvp(benchmark::State& state) {
  const auto& file = EncryptedFile();
  auto result = engine::Crypto::Decrypt(file, Password());
  const auto key = engine::Base64::Decode(result->key).value();
  std::vector<uint8_t> ours(kPayload), streamed(kPayload), theirs(file.size() - 48);
  double oursTime = 0, streamTime = 0, theirsTime = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Evp(false, key.data(), file.data(), file.data() + 48, file.size() - 48, theirs.data());
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(engine::Crypto::DecryptInto(file, Password(), ours));
    auto t2 = Clock::now();
    size_t at = 0;
    auto streamedOk = engine::Crypto::DecryptTo(file, Password(), [&](std::span<const uint8_t> piece) {
      std::memcpy(streamed.data() + at, piece.data(), piece.size());
      at += piece.size();
      return true;
    });
    benchmark::DoNotOptimize(streamedOk);
    auto t3 = Clock::now();
    theirsTime += Seconds(t1 - t0);
    oursTime += Seconds(t2 - t1);
    streamTime += Seconds(t3 - t2);
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(streamed.data());
    benchmark::DoNotOptimize(theirs.data());
  }
  if (ours != Plain() || streamed != Plain()) state.SkipWithError("decryption gave other bytes");
  double mib = double(kPayload) / (1 << 20) * state.iterations();
  state.counters["ours_MiB_per_s"] = mib / oursTime;
  state.counters["evp_MiB_per_s"] = mib / theirsTime;
  state.counters["decrypt_ratio"] = theirsTime / oursTime;
  state.counters["stream_ratio"] = theirsTime / streamTime;
}
BENCHMARK(BM_DecryptVsEvp)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole-buffer form, allocating its result each time as a caller of Decrypt does.
void BM_DecryptToNewBuffer(benchmark::State& state) {
  const auto& file = EncryptedFile();
  for (auto _ : state) {
    auto result = engine::Crypto::Decrypt(file, Password());
    benchmark::DoNotOptimize(result->bytes.data());
  }
  state.SetBytesProcessed(int64_t(kPayload) * state.iterations());
}
BENCHMARK(BM_DecryptToNewBuffer)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_EncryptVsEvp(benchmark::State& state) {
  const auto& plain = Plain();
  const auto& file = EncryptedFile();
  const auto key = engine::Base64::Decode(engine::Crypto::Decrypt(file, Password())->key).value();
  std::vector<uint8_t> ours(file.size()), theirs(kPayload);
  double oursTime = 0, theirsTime = 0, md5Time = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Evp(true, key.data(), file.data(), plain.data(), plain.size(), theirs.data());
    auto t1 = Clock::now();
    auto digest = engine::Digest::Md5(plain);
    auto t2 = Clock::now();
    size_t at = 0;
    auto encryptedOk = engine::Crypto::EncryptTo(plain, Password(), [&](std::span<const uint8_t> piece) {
      std::memcpy(ours.data() + at, piece.data(), piece.size());
      at += piece.size();
      return true;
    });
    benchmark::DoNotOptimize(encryptedOk);
    auto t3 = Clock::now();
    theirsTime += Seconds(t1 - t0);
    md5Time += Seconds(t2 - t1);
    oursTime += Seconds(t3 - t2);
    benchmark::DoNotOptimize(digest.data());
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(theirs.data());
  }
  if (ours != file) state.SkipWithError("encryption gave other bytes");
  double mib = double(kPayload) / (1 << 20) * state.iterations();
  state.counters["ours_MiB_per_s"] = mib / oursTime;
  state.counters["evp_MiB_per_s"] = mib / theirsTime;
  state.counters["encrypt_ratio"] = theirsTime / oursTime;
  state.counters["encrypt_ratio_vs_evp_md5"] = (theirsTime + md5Time) / oursTime;
}
BENCHMARK(BM_EncryptVsEvp)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Pbkdf2Key(benchmark::State& state) {
  const std::vector<uint8_t> salt(32, 0x5a);
  for (auto _ : state) benchmark::DoNotOptimize(engine::Crypto::GenerateKey(Password(), salt));
}
BENCHMARK(BM_Pbkdf2Key)->Unit(benchmark::kMicrosecond);

void BM_GeneratePassword(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(engine::Crypto::GeneratePassword("bench-key"));
}
BENCHMARK(BM_GeneratePassword)->Unit(benchmark::kMicrosecond);

// Resident memory: the high-water mark is reset to the current size before each operation
// (/proc/self/clear_refs), so the counter is what the operation itself added.
uint64_t StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field)));
  return 0;
}

bool ResetPeak() {
  malloc_trim(0);
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.close();
  return bool(out);
}

template <class Operation>
void MeasurePeak(benchmark::State& state, Operation operation) {
  const fs::path dir = fs::temp_directory_path() / ("avs-bench-crypto-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    const auto& file = EncryptedFile();
    std::ofstream(dir / "file.enc", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  }
  double peak = 0, allocated = 0;
  for (auto _ : state) {
    if (!ResetPeak()) {
      state.SkipWithError("cannot reset the resident high-water mark");
      break;
    }
    uint64_t before = StatusKiB("VmRSS:");
    uint64_t bytesBefore = bench::AllocatedBytes();
    operation(dir);
    peak = std::max(peak, double(StatusKiB("VmHWM:") - before) / 1024);
    allocated = double(bench::AllocatedBytes() - bytesBefore) / (1 << 20);
  }
  state.counters["file_MiB"] = double(EncryptedFile().size()) / (1 << 20);
  state.counters["peak_added_MiB"] = peak;
  state.counters["allocated_MiB"] = allocated;
  fs::remove_all(dir);
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(fs::file_size(path));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// File to payload in memory: the file and the payload.
void BM_PeakDecryptFileToMemory(benchmark::State& state) {
  MeasurePeak(state, [](const fs::path& dir) {
    auto file = ReadAll(dir / "file.enc");
    auto result = engine::Crypto::Decrypt(file, Password());
    benchmark::DoNotOptimize(result->bytes.data());
  });
}
BENCHMARK(BM_PeakDecryptFileToMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The download route: the payload replaces the file in its own buffer.
void BM_PeakDecryptInPlace(benchmark::State& state) {
  MeasurePeak(state, [](const fs::path& dir) {
    auto file = ReadAll(dir / "file.enc");
    benchmark::DoNotOptimize(engine::Crypto::DecryptInPlace(file, Password()));
  });
}
BENCHMARK(BM_PeakDecryptInPlace)->Unit(benchmark::kMillisecond)->Iterations(3);

// File to file: the payload is streamed to disk.
void BM_PeakDecryptFileToFile(benchmark::State& state) {
  MeasurePeak(state, [](const fs::path& dir) {
    auto decrypted = avs::AssetCryptoUtility::DecryptFile(dir / "file.enc", dir / "file.plain", "bench-key");
    benchmark::DoNotOptimize(decrypted.ok());
  });
}
BENCHMARK(BM_PeakDecryptFileToFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
