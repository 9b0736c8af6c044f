#include "pdf/objects.h"

#include <fmt/format.h>
#include <zlib.h>

#include <stdexcept>

namespace brivel::pdf {

uint32_t ObjectStore::reserve() {
  m_bodies.emplace_back();
  m_written.push_back(false);
  return static_cast<uint32_t>(m_bodies.size());
}

void ObjectStore::put(uint32_t id, std::string body) {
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
  if (compression == Compression::Flate) body += "/Filter /FlateDecode ";
  body += fmt::format("/Length {} >>\nstream\n", bytes.size());
  body += bytes;
  body += "\nendstream";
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

std::string ref(uint32_t id) { return fmt::format("{} 0 R", id); }

std::string deflate(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                           Z_DEFAULT_COMPRESSION);
  // compress2 into a buffer of compressBound bytes fails only when memory
  // runs out, which is a panic everywhere else too.
  if (rc != Z_OK) throw std::bad_alloc();
  out.resize(size);
  return out;
}

}  // namespace brivel::pdf
