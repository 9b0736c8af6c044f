// Encrypted packages: the 100,000-spin password hash on its own, and
// encryption and decryption of packages of 1 MiB and 16 MiB (with a spin
// count of 1, so the figure is the package work: segments, IVs, HMAC and
// the compound file).
#include "docx/crypt/decrypt.h"
#include "docx/crypt/encrypt.h"
#include "docx/crypt/primitives.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace brivel::docx;

std::vector<uint8_t> package_of(size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t k = 0; k < size; ++k) out[k] = static_cast<uint8_t>(k * 131 + (k >> 9));
  return out;
}

void BM_PasswordHash100k(benchmark::State& state) {
  const std::vector<uint8_t> salt(16, 7);
  for (auto _ : state) benchmark::DoNotOptimize(crypt::iterate(crypt::Hash::Sha512, salt, "password", 100'000));
}
BENCHMARK(BM_PasswordHash100k)->Unit(benchmark::kMillisecond);

void BM_Encrypt(benchmark::State& state) {
  const std::vector<uint8_t> package = package_of(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crypt::encrypt_with_spin_count(package, "password", 1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Encrypt)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_Decrypt(benchmark::State& state) {
  const std::vector<uint8_t> package = package_of(static_cast<size_t>(state.range(0)));
  const auto file = crypt::encrypt_with_spin_count(package, "password", 1);
  for (auto _ : state) benchmark::DoNotOptimize(crypt::decrypt(*file, "password"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Decrypt)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
