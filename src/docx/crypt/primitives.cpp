/*
 * Drives OpenSSL for digests, HMACs and AES, and derives keys and IVs from passwords and salts. A
 * password passes through utf16le into iterate_impl, and derive_key mixes the result with a block
 * key and fits it to a key length. cbc_encrypt and cbc_decrypt check their arguments before
 * handing over to cbc, while CbcCipher keeps one keyed context for many messages. The digest
 * objects behind md_of are shared by the whole process. Rejected lengths come back as DocxError,
 * whereas a failing context or cipher call throws std::bad_alloc.
 */
#include "docx/crypt/primitives.h"

#include "unicode/unicode.h"

#include <algorithm>
#include <new>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <string>

namespace brivel::docx::crypt {
namespace {

// The digests fetched once: OpenSSL would otherwise look the algorithm up
// again on every initialisation, which dominates a one-block digest and so
// the password iterations.
struct FetchedDigests {
  // Indexed by Hash::Value, so a new algorithm needs a slot here as well as a case in md_of and in
  // Hash::size. A failed fetch leaves a null slot, for which md_of falls back to the built-in
  // getters.
  std::array<EVP_MD*, 4> md{};
  FetchedDigests() {
    md[Hash::Sha1] = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    md[Hash::Sha256] = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    md[Hash::Sha384] = EVP_MD_fetch(nullptr, "SHA384", nullptr);
    md[Hash::Sha512] = EVP_MD_fetch(nullptr, "SHA512", nullptr);
  }
  ~FetchedDigests() {
    for (EVP_MD* m : md) EVP_MD_free(m);
  }
};

const EVP_MD* md_of(Hash hash) {
  static const FetchedDigests fetched;
  if (const EVP_MD* md = fetched.md[hash]) return md;
  switch (hash) {
    case Hash::Sha1: return EVP_sha1();
    case Hash::Sha256: return EVP_sha256();
    case Hash::Sha384: return EVP_sha384();
    case Hash::Sha512: return EVP_sha512();
  }
  return EVP_sha512();
}

const EVP_CIPHER* ecb_of(size_t key_bytes) {
  switch (key_bytes) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    default: return EVP_aes_256_ecb();
  }
}

const EVP_CIPHER* cbc_of(size_t key_bytes) {
  switch (key_bytes) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    default: return EVP_aes_256_cbc();
  }
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// OpenSSL fails these only when it cannot allocate, which we treat as we
// treat any other allocation failure.
void must(int ok) {
  if (ok != 1) throw std::bad_alloc();
}

MdCtx new_md_ctx() {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) throw std::bad_alloc();
  return ctx;
}

DocxError key_length_error(size_t bytes) {
  return DocxError::encrypted("unsupported AES key length " + std::to_string(bytes * 8) + " bits");
}

bool key_length_ok(size_t bytes) { return bytes == 16 || bytes == 24 || bytes == 32; }

// Whole-buffer CBC through OpenSSL, padding off; the checks were made.
SecretBytes cbc(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data,
                bool encrypt) {
  SecretBytes out(data.size());
  if (data.empty()) return out;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::bad_alloc();
  must(EVP_CipherInit_ex(ctx.get(), cbc_of(key.size()), nullptr, key.data(), iv.data(), encrypt ? 1 : 0));
  // With padding on, decryption would hold back the last block until a final call, and this
  // function makes none.
  must(EVP_CIPHER_CTX_set_padding(ctx.get(), 0));
  // EVP counts in int: feed at most 1 GiB at a time; CBC state carries over.
  size_t done = 0;
  // Every piece but the last is 2^30 bytes, a multiple of 16, so whole-block input leaves nothing
  // behind in the context. An input of 2.5 GiB goes through as 1, 1 and 0.5 GiB.
  while (done < data.size()) {
    const size_t piece = std::min<size_t>(data.size() - done, size_t{1} << 30);
    int got = 0;
    must(EVP_CipherUpdate(ctx.get(), out.data() + done, &got, data.data() + done, static_cast<int>(piece)));
    done += static_cast<size_t>(got);
  }
  return out;
}

// Appends 0x36 bytes up to `length` or cuts to it.
SecretBytes fit(SecretBytes bytes, size_t length) {
  // A 20-byte SHA-1 digest fitted to 32 bytes gains twelve 0x36 bytes; fitted to 16 it loses its
  // last four.
  bytes.resize(length, 0x36);
  return bytes;
}

// Hashes salt and password once, then rehashes the result `count` times together with the round
// number. APPENDED settles at compile time whether the number follows the hash (protection) or
// precedes it (encryption), and the two orders aren't interchangeable. A count of 0 returns the
// starting hash.
template <bool APPENDED>
SecretBytes iterate_impl(Hash hash, std::span<const uint8_t> salt, std::string_view password, uint32_t count) {
  const SecretBytes units = utf16le(password);
  const EVP_MD* md = md_of(hash);
  const size_t size = hash.size();
  // The counter and the previous hash side by side in one buffer, so each
  // round is one update over it.
  SecretBytes buffer(4 + size);
  // For SHA-512 the buffer is 68 bytes: the counter sits at 64 to 67 when appended, otherwise at 0
  // to 3 with the hash from 4.
  uint8_t* const counter = APPENDED ? buffer.data() + size : buffer.data();
  uint8_t* const h = APPENDED ? buffer.data() : buffer.data() + 4;
  MdCtx ctx = new_md_ctx();
  unsigned int got = 0;
  must(EVP_DigestInit_ex(ctx.get(), md, nullptr));
  must(EVP_DigestUpdate(ctx.get(), salt.data(), salt.size()));
  must(EVP_DigestUpdate(ctx.get(), units.data(), units.size()));
  must(EVP_DigestFinal_ex(ctx.get(), h, &got));
  for (uint32_t i = 0; i < count; ++i) {
    // Written by shifts, so the host's byte order doesn't matter: round 258 gives 02 01 00 00.
    counter[0] = static_cast<uint8_t>(i);
    counter[1] = static_cast<uint8_t>(i >> 8);
    counter[2] = static_cast<uint8_t>(i >> 16);
    counter[3] = static_cast<uint8_t>(i >> 24);
    must(EVP_DigestInit_ex2(ctx.get(), nullptr, nullptr));
    must(EVP_DigestUpdate(ctx.get(), buffer.data(), buffer.size()));
    // The new hash overwrites the old one in the buffer, which the update has already consumed, so
    // the next round needs no copy.
    must(EVP_DigestFinal_ex(ctx.get(), h, &got));
  }
  return SecretBytes(h, h + size);
}

}  // namespace

std::optional<Hash> Hash::parse(std::string_view name) {
  std::string normal;
  for (char c : name) {
    if (c != '-') normal.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (normal == "SHA1") return Hash::Sha1;
  if (normal == "SHA256") return Hash::Sha256;
  if (normal == "SHA384") return Hash::Sha384;
  if (normal == "SHA512") return Hash::Sha512;
  return std::nullopt;
}

size_t Hash::size() const {
  switch (m_value) {
    case Sha1: return 20;
    case Sha256: return 32;
    case Sha384: return 48;
    case Sha512: return 64;
  }
  // Must agree with the fallback of md_of: iterate_impl and Hash::hash size their buffers from
  // this value, and OpenSSL writes the digest's own length into them.
  return 64;
}

SecretBytes Hash::hash(std::initializer_list<std::span<const uint8_t>> parts) const {
  MdCtx ctx = new_md_ctx();
  must(EVP_DigestInit_ex(ctx.get(), md_of(*this), nullptr));
  for (std::span<const uint8_t> part : parts) must(EVP_DigestUpdate(ctx.get(), part.data(), part.size()));
  SecretBytes out(size());
  unsigned int got = 0;
  must(EVP_DigestFinal_ex(ctx.get(), out.data(), &got));
  return out;
}

SecretBytes Hash::hmac(std::span<const uint8_t> key, std::span<const uint8_t> message) const {
  SecretBytes out(EVP_MAX_MD_SIZE);
  unsigned int got = 0;
  static constexpr uint8_t NO_KEY = 0;
  // An empty span may carry a null pointer, which OpenSSL's HMAC initialisation can take as a
  // request to keep an earlier key, so an empty key goes in as a real address with length 0.
  if (!HMAC(md_of(*this), key.empty() ? &NO_KEY : key.data(), static_cast<int>(key.size()), message.data(),
            message.size(), out.data(), &got)) {
    throw std::bad_alloc();
  }
  out.resize(got);
  return out;
}

struct Aes::State {
  CipherCtx enc;
  CipherCtx dec;
};

Aes::Aes(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Aes::Aes(Aes&&) noexcept = default;
Aes& Aes::operator=(Aes&&) noexcept = default;
Aes::~Aes() = default;

std::expected<Aes, DocxError> Aes::make(std::span<const uint8_t> key) {
  if (!key_length_ok(key.size())) return std::unexpected(key_length_error(key.size()));
  auto state = std::make_unique<State>();
  state->enc.reset(EVP_CIPHER_CTX_new());
  state->dec.reset(EVP_CIPHER_CTX_new());
  if (!state->enc || !state->dec) throw std::bad_alloc();
  must(EVP_EncryptInit_ex(state->enc.get(), ecb_of(key.size()), nullptr, key.data(), nullptr));
  must(EVP_DecryptInit_ex(state->dec.get(), ecb_of(key.size()), nullptr, key.data(), nullptr));
  // With padding off, each 16-byte update returns its block at once and leaves nothing buffered,
  // so one context serves any number of independent blocks in its direction.
  must(EVP_CIPHER_CTX_set_padding(state->enc.get(), 0));
  must(EVP_CIPHER_CTX_set_padding(state->dec.get(), 0));
  return Aes(std::move(state));
}

void Aes::encrypt_block(std::span<const uint8_t, AES_BLOCK> in, std::span<uint8_t, AES_BLOCK> out) const {
  int got = 0;
  must(EVP_EncryptUpdate(m_state->enc.get(), out.data(), &got, in.data(), AES_BLOCK));
}

void Aes::decrypt_block(std::span<const uint8_t, AES_BLOCK> in, std::span<uint8_t, AES_BLOCK> out) const {
  int got = 0;
  must(EVP_DecryptUpdate(m_state->dec.get(), out.data(), &got, in.data(), AES_BLOCK));
}

struct CbcCipher::State {
  CipherCtx ctx;
  bool encrypt = true;
};

CbcCipher::CbcCipher(std::unique_ptr<State> state) : m_state(std::move(state)) {}
CbcCipher::CbcCipher(CbcCipher&&) noexcept = default;
CbcCipher& CbcCipher::operator=(CbcCipher&&) noexcept = default;
CbcCipher::~CbcCipher() = default;

std::expected<CbcCipher, DocxError> CbcCipher::make(std::span<const uint8_t> key, Direction direction) {
  if (!key_length_ok(key.size())) return std::unexpected(key_length_error(key.size()));
  auto state = std::make_unique<State>();
  state->encrypt = direction == Direction::Encrypt;
  state->ctx.reset(EVP_CIPHER_CTX_new());
  if (!state->ctx) throw std::bad_alloc();
  // The IV stays null because run supplies one for each message; the cipher, key and direction are
  // fixed here.
  must(EVP_CipherInit_ex(state->ctx.get(), cbc_of(key.size()), nullptr, key.data(), nullptr, state->encrypt ? 1 : 0));
  must(EVP_CIPHER_CTX_set_padding(state->ctx.get(), 0));
  return CbcCipher(std::move(state));
}

void CbcCipher::run(std::span<const uint8_t> iv, std::span<const uint8_t> in, uint8_t* out) const {
  // A new IV restarts the chain; the key schedule stays.
  must(EVP_CipherInit_ex(m_state->ctx.get(), nullptr, nullptr, nullptr, iv.data(), m_state->encrypt ? 1 : 0));
  size_t done = 0;
  while (done < in.size()) {
    const size_t piece = std::min<size_t>(in.size() - done, size_t{1} << 30);
    int got = 0;
    must(EVP_CipherUpdate(m_state->ctx.get(), out + done, &got, in.data() + done, static_cast<int>(piece)));
    done += static_cast<size_t>(got);
  }
}

std::expected<SecretBytes, DocxError> cbc_decrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                                  std::span<const uint8_t> data) {
  if (!key_length_ok(key.size())) return std::unexpected(key_length_error(key.size()));
  // Checked before the IV, unlike in cbc_encrypt: 20 bytes of data with an 8-byte IV report the
  // block message here and the IV message there. Empty data passes and gives empty output.
  if (data.size() % AES_BLOCK != 0) {
    return std::unexpected(DocxError::encrypted("encrypted data isn't a whole number of blocks"));
  }
  if (iv.size() != AES_BLOCK) return std::unexpected(DocxError::encrypted("bad initialization vector"));
  return cbc(key, iv, data, false);
}

std::expected<SecretBytes, DocxError> cbc_encrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                                  std::span<const uint8_t> data) {
  if (!key_length_ok(key.size())) return std::unexpected(key_length_error(key.size()));
  if (iv.size() != AES_BLOCK) return std::unexpected(DocxError::encrypted("bad initialization vector"));
  if (data.size() % AES_BLOCK != 0) {
    return std::unexpected(DocxError::encrypted("encrypted data isn't a whole number of blocks"));
  }
  return cbc(key, iv, data, true);
}

SecretBytes padded(std::span<const uint8_t> bytes) {
  SecretBytes out;
  out.reserve(bytes.size() + AES_BLOCK);
  out.assign(bytes.begin(), bytes.end());
  // Rounds up: 20 bytes become 32, while 16 stay 16 and 0 stays 0. The result doesn't tell how
  // many zeros were added, so a caller that needs the original length must keep it.
  out.resize((bytes.size() + AES_BLOCK - 1) / AES_BLOCK * AES_BLOCK, 0);
  return out;
}

SecretBytes make_iv(Hash hash, std::span<const uint8_t> salt, std::optional<std::span<const uint8_t>> block_key,
                    size_t block_size) {
  if (block_key) return fit(hash.hash({salt, *block_key}), block_size);
  return fit(secret(salt), block_size);
}

SecretBytes derive_key(Hash hash, std::span<const uint8_t> h, std::span<const uint8_t> block_key, size_t length) {
  return fit(hash.hash({h, block_key}), length);
}

SecretBytes iterate(Hash hash, std::span<const uint8_t> salt, std::string_view password, uint32_t spin_count) {
  // The cap is silent: 20,000,000 requested rounds run as 10,000,000. Whoever records the count
  // for other readers must record the capped one.
  return iterate_impl<false>(hash, salt, password, std::min(spin_count, MAX_SPIN_COUNT));
}

SecretBytes iterate_appended(Hash hash, std::span<const uint8_t> salt, std::string_view password,
                             uint32_t spin_count) {
  return iterate_impl<true>(hash, salt, password, spin_count);
}

SecretBytes utf16le(std::string_view text) {
  SecretBytes out;
  // Two output bytes per input byte is the ceiling: an ASCII byte gives two, a four-byte sequence
  // gives four. The buffer therefore doesn't regrow while it fills.
  out.reserve(text.size() * 2 + 4);
  const auto unit = [&](char32_t u) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  };
  for (size_t pos = 0; pos < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, pos);
    pos += d.len;
    if (d.cp >= 0x10000) {
      // Code points past U+FFFF need a surrogate pair: U+1F600 leaves v = 0xF600, giving units
      // D83D and DE00, stored as 3D D8 00 DE.
      const char32_t v = d.cp - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(d.cp);
    }
  }
  return out;
}

}  // namespace brivel::docx::crypt
