#include "engine/render/PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "engine/core/TaskPool.h"

namespace engine {

namespace {

// Threads that compress the strips after the first (the caller compresses that one); more strips
// than threads wait for one. Never destroyed: a picture may still be encoded while statics are
// torn down at exit.
TaskPool& Workers() {
  static TaskPool* pool = new TaskPool(7);
  return *pool;
}

// zlib's memory level: a hash table of 4K entries (8 KiB) and blocks of 2K symbols, against 32K and
// 16K at its default of 8. Faster with the table in the nearest cache: a 1024 x 1024 picture in
// one strip takes about 20% less time, and its file is 0.4% larger.
constexpr int kMemLevel = 5;

// Counts finished strips; the encoder waits on it before it joins them.
struct Join {
  std::mutex mutex;
  std::condition_variable done;
  int left = 0;

  // Notifies under the lock: the waiter's Join lives on its stack and may go once it sees zero.
  void Finish() {
    std::lock_guard lock(mutex);
    --left;
    done.notify_one();
  }
  void Wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return left == 0; });
  }
};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}

// Starts a chunk of `type`: its length is filled in by EndChunk. Returns where the chunk starts.
size_t BeginChunk(std::vector<uint8_t>& out, const char* type) {
  const size_t start = out.size();
  PutU32(out, 0);
  out.insert(out.end(), type, type + 4);
  return start;
}

void EndChunk(std::vector<uint8_t>& out, size_t start) {
  const size_t length = out.size() - start - 8;
  for (int i = 0; i < 4; ++i) out[start + i] = uint8_t(length >> (24 - 8 * i));
  const uLong crc = crc32_z(crc32_z(0, nullptr, 0), out.data() + start + 4, length + 4);
  PutU32(out, static_cast<uint32_t>(crc));
}

// Filter-type byte and filtered bytes of a row: "up" (the difference to the row above), and the
// first row (no row above) as it is; the row above counts as zeros there, so both filters give the
// same bytes.
void FilterRow(const uint8_t* __restrict row, const uint8_t* __restrict above, size_t stride, uint8_t* __restrict out) {
  if (!above) {
    out[0] = 0;
    std::memcpy(out + 1, row, stride);
    return;
  }
  out[0] = 2;
  for (size_t x = 0; x < stride; ++x) out[1 + x] = static_cast<uint8_t>(row[x] - above[x]);
}

}  // namespace

struct PngEncoder::Strip {
  z_stream z{};
  bool started = false;       // deflateInit2 has run; the state is reset for each picture
  std::vector<uint8_t> rows;  // a batch of filtered rows
  std::vector<uint8_t> data;  // the compressed strip
  size_t size = 0;            // bytes of `data` in use
  uLong adler = 0;            // of the strip's filtered bytes
  uLong rawSize = 0;
  bool ok = false;

  // The job: rows [first, first + count) of `image`; the last strip ends the zlib stream.
  const Image* image = nullptr;
  int first = 0;
  int count = 0;
  bool last = false;
  bool bottomUp = false;
  Join* join = nullptr;

  ~Strip() {
    if (started) deflateEnd(&z);
  }

  bool Compress();
  bool Deflate(int flush);
};

bool PngEncoder::Strip::Deflate(int flush) {
  for (;;) {
    if (z.avail_out == 0) {
      size = data.size();
      data.resize(data.size() * 2 + 64);
      z.next_out = data.data() + size;
      z.avail_out = static_cast<uInt>(data.size() - size);
    }
    const int result = deflate(&z, flush);
    if (result == Z_STREAM_ERROR) return false;
    if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) break;
  }
  size = data.size() - z.avail_out;
  return true;
}

bool PngEncoder::Strip::Compress() {
  if (!started) {
    // Raw deflate: the zlib header and checksum are written once for all strips.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    started = true;
  } else if (deflateReset(&z) != Z_OK) {
    return false;
  }
  const size_t stride = static_cast<size_t>(image->width) * 4;
  const size_t rowBytes = stride + 1;
  rawSize = rowBytes * static_cast<size_t>(count);
  data.resize(std::max<size_t>(data.size(), deflateBound(&z, rawSize) + 64));
  z.next_out = data.data();
  z.avail_out = static_cast<uInt>(data.size());
  const int batch = static_cast<int>(std::max<size_t>(1, (size_t{64} << 10) / rowBytes));
  rows.resize(static_cast<size_t>(std::min(batch, count)) * rowBytes);
  adler = adler32_z(0, nullptr, 0);
  const uint8_t* pixels = image->pixels.data();
  // Where the picture's row y is in the image's buffer.
  auto source = [&](int y) { return pixels + static_cast<size_t>(bottomUp ? image->height - 1 - y : y) * stride; };
  for (int y = first, end = first + count; y < end;) {
    const int n = std::min(batch, end - y);
    for (int i = 0; i < n; ++i, ++y)
      FilterRow(source(y), y > 0 ? source(y - 1) : nullptr, stride, rows.data() + static_cast<size_t>(i) * rowBytes);
    const size_t length = static_cast<size_t>(n) * rowBytes;
    adler = adler32_z(adler, rows.data(), length);
    z.next_in = rows.data();
    z.avail_in = static_cast<uInt>(length);
    if (!Deflate(y < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH)) return false;
  }
  return true;
}

PngEncoder::PngEncoder() : PngEncoder(Options{}) {}

PngEncoder::PngEncoder(Options options) : options_(options) {
  options_.maxStrips = std::max(1, options_.maxStrips);
  options_.minRows = std::max(1, options_.minRows);
}

PngEncoder::~PngEncoder() = default;

Result<void> PngEncoder::Encode(const Image& image, std::vector<uint8_t>& out, bool bottomUp) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return Fail("PNG: image has no pixels or a wrong buffer size");
  const int count = std::clamp(image.height / options_.minRows, 1, options_.maxStrips);
  while (strips_.size() < static_cast<size_t>(count)) strips_.push_back(std::make_unique<Strip>());
  Join join;
  join.left = count - 1;
  for (int i = 0, first = 0; i < count; ++i) {
    Strip& s = *strips_[i];
    s.image = &image;
    s.first = first;
    s.count = image.height / count + (i < image.height % count ? 1 : 0);
    s.last = i == count - 1;
    s.bottomUp = bottomUp;
    s.join = &join;
    first += s.count;
    if (i > 0) {
      Strip* strip = &s;
      Workers().Submit([strip] {
        strip->ok = strip->Compress();
        strip->join->Finish();
      });
    }
  }
  strips_[0]->ok = strips_[0]->Compress();
  join.Wait();

  uLong adler = strips_[0]->adler;
  size_t total = 0;
  for (int i = 0; i < count; ++i) {
    const Strip& s = *strips_[i];
    if (!s.ok) return Fail("PNG: encoding failed: " + std::string(s.z.msg ? s.z.msg : "zlib error"));
    if (i > 0) adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(s.rawSize));
    total += s.size + 12;
  }

  out.clear();
  out.reserve(8 + 25 + 2 + total + 4 + 12);
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);
  size_t chunk = BeginChunk(out, "IHDR");
  PutU32(out, static_cast<uint32_t>(image.width));
  PutU32(out, static_cast<uint32_t>(image.height));
  // 8 bits per channel, RGBA, deflate, adaptive filtering, not interlaced.
  const uint8_t format[5] = {8, 6, 0, 0, 0};
  out.insert(out.end(), format, format + 5);
  EndChunk(out, chunk);
  // One IDAT per strip; together they hold the zlib stream.
  for (int i = 0; i < count; ++i) {
    const Strip& s = *strips_[i];
    chunk = BeginChunk(out, "IDAT");
    if (i == 0) {
      // A 32 KiB window at the fastest level; the check bits make the pair a multiple of 31.
      out.push_back(0x78);
      out.push_back(0x01);
    }
    out.insert(out.end(), s.data.begin(), s.data.begin() + static_cast<std::ptrdiff_t>(s.size));
    if (s.last) PutU32(out, static_cast<uint32_t>(adler));
    EndChunk(out, chunk);
  }
  EndChunk(out, BeginChunk(out, "IEND"));
  return {};
}

}  // namespace engine
