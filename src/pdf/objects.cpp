#include "pdf/objects.h"

#include "pdf/syntax.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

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

// One compressor per thread, reset between streams: a page's content
// stream is small, and setting up zlib's window and tables for each cost
// more than compressing it. A reset stream compresses exactly as a new one.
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
      // Out of memory is the only way deflateInit fails with these arguments.
      if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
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
  std::string out;
  out.resize_and_overwrite(compressBound(static_cast<uLong>(data.size())), [](char*, size_t n) { return n; });
  // Fed as one-shot compression feeds it: slices of at most uInt's range,
  // finishing with the last.
  constexpr uLong MAX = static_cast<uInt>(-1);
  uLong left_out = out.size();
  uLong left_in = data.size();
  z.next_out = reinterpret_cast<Bytef*>(out.data());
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
  out.resize(z.total_out);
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
