#include "pdf/objects.h"

#include "pdf/syntax.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brivel::pdf {

uint32_t ObjectStore::reserve() {
  m_bodies.emplace_back();
  m_written.push_back(false);
  return static_cast<uint32_t>(m_bodies.size());
}

void ObjectStore::put(uint32_t id, std::string body) {
  // Bodies are kept until the file is made; a body grown by appending may
  // hold up to twice its size.
  if (body.capacity() - body.size() > SLACK) body.shrink_to_fit();
  m_bodies.at(id - 1) = std::move(body);
  m_written.at(id - 1) = true;
}

void ObjectStore::put_stream(uint32_t id, std::string_view dict_entries, std::string_view data,
                             Compression compression) {
  std::string packed;
  if (compression == Compression::Flate) packed = deflate(data);
  const std::string_view bytes = compression == Compression::Flate ? std::string_view(packed) : data;
  std::string body = "<< ";
  body += dict_entries;
  if (!dict_entries.empty()) body += ' ';
  if (compression != Compression::None) body += "/Filter /FlateDecode ";
  body += fmt::format("/Length {} >>\nstream\n", bytes.size());
  static constexpr std::string_view END = "\nendstream";
  body.reserve(body.size() + bytes.size() + END.size());
  body += bytes;
  body += END;
  put(id, std::move(body));
}

uint32_t ObjectStore::add(std::string body) {
  const uint32_t id = reserve();
  put(id, std::move(body));
  return id;
}

uint32_t ObjectStore::add_stream(std::string_view dict_entries, std::string_view data, Compression compression) {
  const uint32_t id = reserve();
  put_stream(id, dict_entries, data, compression);
  return id;
}

std::string ref(uint32_t id) {
  std::string out;
  append_uint(out, id);
  out += " 0 R";
  return out;
}

namespace {

// The zlib stream's two header bytes for the default level and a 32 KiB
// window, as zlib writes them.
constexpr unsigned char ZLIB_HEADER[2] = {0x78, 0x9C};

// The Adler-32 check of `data` that ends a zlib stream. zlib's own sums a
// byte at a time; here sixteen bytes go at once where SSE2 is there. The
// sums are whole numbers, so the value is the same however they are added.
uint32_t adler32_of(std::string_view data) {
  constexpr uint32_t MOD = 65521;
  // The most bytes whose sums cannot leave 32 bits before they are reduced.
  constexpr size_t BLOCK = 5552;
  uint64_t a = 1;
  uint64_t b = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  size_t left = data.size();
  while (left > 0) {
    size_t n = std::min(left, BLOCK);
    left -= n;
#ifdef __SSE2__
    if (const size_t steps = n / 16; steps > 0) {
      const __m128i zero = _mm_setzero_si128();
      // Within a step, byte j adds (16 - j) times its value to b.
      const __m128i first_weights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
      const __m128i last_weights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
      __m128i sums = zero;      // the bytes
      __m128i earlier = zero;   // per step, the bytes of the steps before it
      __m128i weighted = zero;  // the bytes by their weights within their step
      for (size_t k = 0; k < steps; ++k, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        earlier = _mm_add_epi32(earlier, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), first_weights));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), last_weights));
      }
      const auto total = [](__m128i v) {
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
      };
      b += 16 * steps * a + 16 * total(earlier) + total(weighted);
      a += total(sums);
      n -= 16 * steps;
    }
#endif
    for (; n > 0; --n, ++p) {
      a += *p;
      b += a;
    }
    a %= MOD;
    b %= MOD;
  }
  return static_cast<uint32_t>(b << 16 | a);
}

// One compressor per thread, reset between streams: a page's content
// stream is small, and setting up zlib's window and tables for each cost
// more than compressing it. A reset stream compresses exactly as a new one.
// It writes the bare deflate data; the zlib header and check around it are
// added by `deflate`, which sums the check faster than zlib does.
struct ReusedStream {
  z_stream z{};
  bool ready = false;
  ReusedStream() = default;
  ReusedStream(const ReusedStream&) = delete;
  ReusedStream& operator=(const ReusedStream&) = delete;
  ~ReusedStream() {
    if (ready) deflateEnd(&z);
  }
  z_stream& get() {
    if (!ready) {
      z = z_stream{};
      // The settings deflateInit uses, without the zlib wrapper (a negative
      // window size). Out of memory is the only way this fails.
      if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
      ready = true;
    } else if (deflateReset(&z) != Z_OK) {
      throw std::bad_alloc();
    }
    return z;
  }
};

}  // namespace

std::string deflate(std::string_view data) {
  thread_local ReusedStream reused;
  z_stream& z = reused.get();
  // The bound is room zlib may need, not bytes it writes: not zeroed first.
  // The bare data gets the whole bound, header and check come on top.
  const uLong bound = compressBound(static_cast<uLong>(data.size()));
  std::string out;
  out.resize_and_overwrite(bound + 6, [](char*, size_t n) { return n; });
  out[0] = static_cast<char>(ZLIB_HEADER[0]);
  out[1] = static_cast<char>(ZLIB_HEADER[1]);
  // Fed as one-shot compression feeds it: slices of at most uInt's range,
  // finishing with the last.
  constexpr uLong MAX = static_cast<uInt>(-1);
  uLong left_out = bound;
  uLong left_in = data.size();
  z.next_out = reinterpret_cast<Bytef*>(out.data() + 2);
  z.avail_out = 0;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = 0;
  int rc = Z_OK;
  do {
    if (z.avail_out == 0) {
      z.avail_out = static_cast<uInt>(std::min(left_out, MAX));
      left_out -= z.avail_out;
    }
    if (z.avail_in == 0) {
      z.avail_in = static_cast<uInt>(std::min(left_in, MAX));
      left_in -= z.avail_in;
    }
    rc = ::deflate(&z, left_in != 0 ? Z_NO_FLUSH : Z_FINISH);
  } while (rc == Z_OK);
  // Into a buffer of compressBound bytes this ends the stream unless memory
  // runs out, which is a panic everywhere else too.
  if (rc != Z_STREAM_END) throw std::bad_alloc();
  const uint32_t check = adler32_of(data);
  char* end = out.data() + 2 + z.total_out;
  end[0] = static_cast<char>(check >> 24);
  end[1] = static_cast<char>(check >> 16);
  end[2] = static_cast<char>(check >> 8);
  end[3] = static_cast<char>(check);
  out.resize(z.total_out + 6);
  return out;
}

struct Deflater::State {
  z_stream z{};
  std::string out;
  // Runs deflate over what is in z until it wants more input (or, finishing,
  // until the stream ends), growing the output as it fills.
  void run(int flush) {
    while (true) {
      if (z.avail_out == 0) {
        const size_t used = out.size();
        out.resize(std::max<size_t>(used * 2, 1 << 16));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = static_cast<uInt>(out.size() - used);
      }
      const int rc = ::deflate(&z, flush);
      if (rc == Z_STREAM_END) return;
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::bad_alloc();
      if (flush == Z_NO_FLUSH && z.avail_in == 0) return;
    }
  }
};

Deflater::Deflater() : m_state(std::make_unique<State>()) {
  // Out of memory is the only way deflateInit fails with these arguments.
  if (deflateInit(&m_state->z, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
}

Deflater::~Deflater() { deflateEnd(&m_state->z); }

void Deflater::add(std::string_view data) {
  z_stream& z = m_state->z;
  // avail_in is an unsigned int: large pieces go in slices.
  constexpr size_t SLICE = 1u << 30;
  while (!data.empty()) {
    const size_t n = std::min(data.size(), SLICE);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(n);
    m_state->run(Z_NO_FLUSH);
    data.remove_prefix(n);
  }
}

std::string Deflater::finish() {
  z_stream& z = m_state->z;
  z.next_in = nullptr;
  z.avail_in = 0;
  m_state->run(Z_FINISH);
  std::string out = std::move(m_state->out);
  out.resize(out.size() - z.avail_out);
  out.shrink_to_fit();
  return out;
}

}  // namespace brivel::pdf
