// The XXH3 and XXH64 checksums, their text in the records, and the digester
// that counts a file's size and checksum as its bytes go by; which files are
// digested is left to the commands.
#include "bbsdata/checksum.h"

#include <bit>
#include <charconv>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint64_t PRIME1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t PRIME2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t PRIME3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t PRIME4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t PRIME5 = 0x27D4EB2F165667C5ull;

// The hash reads its words little-endian whatever the host, so that a sum
// written on one machine checks on another. memcpy, not a cast, because the
// file's bytes are at any alignment; compilers make it one load.
std::uint64_t read64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((v >> (8 * i)) & 0xFFu);
    v = swapped;
  }
  return v;
}

std::uint32_t read32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint32_t swapped = 0;
    for (int i = 0; i < 4; ++i) swapped = (swapped << 8) | ((v >> (8 * i)) & 0xFFu);
    v = swapped;
  }
  return v;
}

std::uint64_t lane_round(std::uint64_t lane, std::uint64_t word) {
  lane += word * PRIME2;
  lane = std::rotl(lane, 31);
  return lane * PRIME1;
}

std::uint64_t merge(std::uint64_t hash, std::uint64_t lane) {
  hash ^= lane_round(0, lane);
  return hash * PRIME1 + PRIME4;
}

// Takes the whole stripes at the start of `p`; gives how many bytes it took.
// The four lanes are independent, so the processor works on them side by
// side: this loop is where the time of a large user base goes.
std::size_t take_stripes(std::uint64_t lanes[4], const unsigned char* p, std::size_t size) {
  std::uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  std::size_t at = 0;
  for (; size - at >= 32; at += 32) {
    a = lane_round(a, read64(p + at));
    b = lane_round(b, read64(p + at + 8));
    c = lane_round(c, read64(p + at + 16));
    d = lane_round(d, read64(p + at + 24));
  }
  lanes[0] = a;
  lanes[1] = b;
  lanes[2] = c;
  lanes[3] = d;
  return at;
}

}  // namespace

// The lanes as seed 0 starts them.
Xxh64::Xxh64() : lanes_{PRIME1 + PRIME2, PRIME2, 0, 0 - PRIME1} {}

void Xxh64::update(const void* bytes, std::size_t size) {
  if (size == 0) return;  // `bytes` may be null
  const auto* p = static_cast<const unsigned char*>(bytes);
  total_ += size;
  if (held_size_ > 0) {
    // Complete the stripe the last piece left unfinished, if this piece can.
    const std::size_t wanted = 32 - held_size_;
    const std::size_t taken = size < wanted ? size : wanted;
    std::memcpy(held_ + held_size_, p, taken);
    held_size_ += taken;
    p += taken;
    size -= taken;
    if (held_size_ < 32) return;
    take_stripes(lanes_, held_, 32);
    held_size_ = 0;
  }
  const std::size_t taken = take_stripes(lanes_, p, size);
  std::memcpy(held_, p + taken, size - taken);
  held_size_ = size - taken;
}

std::uint64_t Xxh64::value() const {
  std::uint64_t hash;
  if (total_ >= 32) {
    hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
           std::rotl(lanes_[3], 18);
    for (std::uint64_t lane : lanes_) hash = merge(hash, lane);
  } else {
    hash = PRIME5;  // seed 0 + PRIME5: no stripe was ever whole
  }
  hash += total_;

  // The tail, under 32 bytes: words of eight, then one of four, then bytes.
  const unsigned char* p = held_;
  std::size_t left = held_size_;
  for (; left >= 8; p += 8, left -= 8) {
    hash ^= lane_round(0, read64(p));
    hash = std::rotl(hash, 27) * PRIME1 + PRIME4;
  }
  if (left >= 4) {
    hash ^= static_cast<std::uint64_t>(read32(p)) * PRIME1;
    hash = std::rotl(hash, 23) * PRIME2 + PRIME3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) {
    hash ^= *p * PRIME5;
    hash = std::rotl(hash, 11) * PRIME1;
  }

  // Spread every input bit over the whole value.
  hash ^= hash >> 33;
  hash *= PRIME2;
  hash ^= hash >> 29;
  hash *= PRIME3;
  hash ^= hash >> 32;
  return hash;
}

// --- XXH3 ---------------------------------------------------------------

namespace {

// xxHash's default secret: the bytes every XXH3 without a secret of its own
// mixes in, and so part of the value a sysop's xxHash tool prints.
alignas(64) constexpr unsigned char SECRET[192] = {
    0xb8, 0xfe, 0x6c, 0x39, 0x23, 0xa4, 0x4b, 0xbe, 0x7c, 0x01, 0x81, 0x2c, 0xf7, 0x21, 0xad, 0x1c,
    0xde, 0xd4, 0x6d, 0xe9, 0x83, 0x90, 0x97, 0xdb, 0x72, 0x40, 0xa4, 0xa4, 0xb7, 0xb3, 0x67, 0x1f,
    0xcb, 0x79, 0xe6, 0x4e, 0xcc, 0xc0, 0xe5, 0x78, 0x82, 0x5a, 0xd0, 0x7d, 0xcc, 0xff, 0x72, 0x21,
    0xb8, 0x08, 0x46, 0x74, 0xf7, 0x43, 0x24, 0x8e, 0xe0, 0x35, 0x90, 0xe6, 0x81, 0x3a, 0x26, 0x4c,
    0x3c, 0x28, 0x52, 0xbb, 0x91, 0xc3, 0x00, 0xcb, 0x88, 0xd0, 0x65, 0x8b, 0x1b, 0x53, 0x2e, 0xa3,
    0x71, 0x64, 0x48, 0x97, 0xa2, 0x0d, 0xf9, 0x4e, 0x38, 0x19, 0xef, 0x46, 0xa9, 0xde, 0xac, 0xd8,
    0xa8, 0xfa, 0x76, 0x3f, 0xe3, 0x9c, 0x34, 0x3f, 0xf9, 0xdc, 0xbb, 0xc7, 0xc7, 0x0b, 0x4f, 0x1d,
    0x8a, 0x51, 0xe0, 0x4b, 0xcd, 0xb4, 0x59, 0x31, 0xc8, 0x9f, 0x7e, 0xc9, 0xd9, 0x78, 0x73, 0x64,
    0xea, 0xc5, 0xac, 0x83, 0x34, 0xd3, 0xeb, 0xc3, 0xc5, 0x81, 0xa0, 0xff, 0xfa, 0x13, 0x63, 0xeb,
    0x17, 0x0d, 0xdd, 0x51, 0xb7, 0xf0, 0xda, 0x49, 0xd3, 0x16, 0x55, 0x26, 0x29, 0xd4, 0x68, 0x9e,
    0x2b, 0x16, 0xbe, 0x58, 0x7d, 0x47, 0xa1, 0xfc, 0x8f, 0xf8, 0xb8, 0xd1, 0x7a, 0xd0, 0x31, 0xce,
    0x45, 0xcb, 0x3a, 0x8f, 0x95, 0x16, 0x04, 0x28, 0xaf, 0xd7, 0xfb, 0xca, 0xbb, 0x4b, 0x40, 0x7e,
};

constexpr std::uint32_t PRIME32_1 = 0x9E3779B1u;
constexpr std::uint32_t PRIME32_2 = 0x85EBCA77u;
constexpr std::uint32_t PRIME32_3 = 0xC2B2AE3Du;
constexpr std::size_t STRIPE = 64;
constexpr std::size_t STRIPES_PER_BLOCK = (sizeof SECRET - STRIPE) / 8;  // 16
constexpr std::size_t SHORT_MAX = 240;  // up to here the input is hashed whole

std::uint64_t secret64(std::size_t at) { return read64(SECRET + at); }

std::uint64_t swap64(std::uint64_t v) {
  std::uint64_t swapped = 0;
  for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((v >> (8 * i)) & 0xFFu);
  return swapped;
}

std::uint64_t mul128_fold64(std::uint64_t a, std::uint64_t b) {
  // The 128-bit product from four 32-bit ones, its halves folded together.
  const std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32;
  const std::uint64_t b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
  const std::uint64_t lo_lo = a_lo * b_lo, hi_lo = a_hi * b_lo;
  const std::uint64_t lo_hi = a_lo * b_hi, hi_hi = a_hi * b_hi;
  const std::uint64_t cross = (lo_lo >> 32) + (hi_lo & 0xFFFFFFFFu) + lo_hi;
  const std::uint64_t upper = (hi_lo >> 32) + (cross >> 32) + hi_hi;
  const std::uint64_t lower = (cross << 32) | (lo_lo & 0xFFFFFFFFu);
  return lower ^ upper;
}

std::uint64_t xxh3_avalanche(std::uint64_t h) {
  h ^= h >> 37;
  h *= 0x165667919E3779F9ull;
  return h ^ (h >> 32);
}

std::uint64_t xxh64_avalanche(std::uint64_t h) {
  h ^= h >> 33;
  h *= PRIME2;
  h ^= h >> 29;
  h *= PRIME3;
  return h ^ (h >> 32);
}

std::uint64_t mix16(const unsigned char* p, std::size_t secret_at) {
  return mul128_fold64(read64(p) ^ secret64(secret_at), read64(p + 8) ^ secret64(secret_at + 8));
}

// The whole of an input of up to 240 bytes.
std::uint64_t hash_short(const unsigned char* p, std::size_t size) {
  if (size == 0) return xxh64_avalanche(secret64(56) ^ secret64(64));
  if (size <= 3) {
    const std::uint32_t combined = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[size >> 1]} << 24) |
                                   std::uint32_t{p[size - 1]} | (static_cast<std::uint32_t>(size) << 8);
    return xxh64_avalanche(combined ^ std::uint64_t{read32(SECRET) ^ read32(SECRET + 4)});
  }
  if (size <= 8) {
    const std::uint64_t input = read32(p + size - 4) + (std::uint64_t{read32(p)} << 32);
    std::uint64_t h = input ^ (secret64(8) ^ secret64(16));
    h ^= std::rotl(h, 49) ^ std::rotl(h, 24);
    h *= 0x9FB21C651E98DF25ull;
    h ^= (h >> 35) + size;
    h *= 0x9FB21C651E98DF25ull;
    return h ^ (h >> 28);
  }
  if (size <= 16) {
    const std::uint64_t lo = read64(p) ^ (secret64(24) ^ secret64(32));
    const std::uint64_t hi = read64(p + size - 8) ^ (secret64(40) ^ secret64(48));
    return xxh3_avalanche(size + swap64(lo) + hi + mul128_fold64(lo, hi));
  }
  std::uint64_t acc = size * PRIME1;
  if (size <= 128) {
    // Pairs of 16 bytes from both ends, as many as the size holds.
    if (size > 32) {
      if (size > 64) {
        if (size > 96) acc += mix16(p + 48, 96) + mix16(p + size - 64, 112);
        acc += mix16(p + 32, 64) + mix16(p + size - 48, 80);
      }
      acc += mix16(p + 16, 32) + mix16(p + size - 32, 48);
    }
    acc += mix16(p, 0) + mix16(p + size - 16, 16);
    return xxh3_avalanche(acc);
  }
  const std::size_t rounds = size / 16;
  for (std::size_t i = 0; i < 8; ++i) acc += mix16(p + 16 * i, 16 * i);
  acc = xxh3_avalanche(acc);
  for (std::size_t i = 8; i < rounds; ++i) acc += mix16(p + 16 * i, 16 * (i - 8) + 3);
  acc += mix16(p + size - 16, 136 - 17);
  return xxh3_avalanche(acc);
}

// One stripe of 64 bytes into the eight lanes, with the secret from
// `secret`: lane i takes the product of the two halves of its word mixed
// with the secret, and its neighbour the word itself.
void stripe_plain(std::uint64_t lanes[8], const unsigned char* p, const unsigned char* secret) {
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t word = read64(p + 8 * i);
    const std::uint64_t keyed = word ^ read64(secret + 8 * i);
    lanes[i ^ 1] += word;
    lanes[i] += (keyed & 0xFFFFFFFFu) * (keyed >> 32);
  }
}

// The lanes scrambled at the end of each block of sixteen stripes.
void scramble(std::uint64_t lanes[8]) {
  for (std::size_t i = 0; i < 8; ++i) {
    std::uint64_t lane = lanes[i];
    lane ^= lane >> 47;
    lane ^= secret64(sizeof SECRET - STRIPE + 8 * i);
    lanes[i] = lane * PRIME32_1;
  }
}

// `count` whole stripes at `p`, the first of them stripe `in_block` of its
// block of sixteen, each with the secret of its place there, the lanes
// scrambled after each block; returns the place of the stripe after them.
// Each loop below takes a whole piece in one call, its lanes held in the
// processor's registers from block to block: called a block (1 KiB) at a
// time, the calls and the lanes' loads and stores took 11 % of an undo
// (bench/README.md).
std::size_t stripes_plain(std::uint64_t lanes[8], const unsigned char* p, std::size_t count,
                          std::size_t in_block) {
  for (std::size_t s = 0; s < count; ++s) {
    stripe_plain(lanes, p + STRIPE * s, SECRET + 8 * in_block);
    if (++in_block == STRIPES_PER_BLOCK) {
      scramble(lanes);
      in_block = 0;
    }
  }
  return in_block;
}

using StripesFunction = std::size_t (*)(std::uint64_t*, const unsigned char*, std::size_t,
                                        std::size_t);

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
// The same with the vector unit, two lanes to a 128-bit register (SSE2,
// which every x86-64 has) or four to a 256-bit one (AVX2, where the
// processor has it). This is where the time of hashing a user base goes:
// on bytes in the cache the plain loop goes at 6.6 GB/s, SSE2 at 14 and
// AVX2 at 26 (bench/README.md).
std::size_t stripes_sse2(std::uint64_t lanes[8], const unsigned char* p, std::size_t count,
                         std::size_t in_block) {
  __m128i acc[4];
  for (int i = 0; i < 4; ++i) acc[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes) + i);
  const __m128i prime = _mm_set1_epi32(static_cast<int>(PRIME32_1));
  for (std::size_t s = 0; s < count; ++s) {
    const auto* in = reinterpret_cast<const __m128i*>(p + STRIPE * s);
    const auto* key = reinterpret_cast<const __m128i*>(SECRET + 8 * in_block);
    for (int i = 0; i < 4; ++i) {
      const __m128i word = _mm_loadu_si128(in + i);
      const __m128i keyed = _mm_xor_si128(word, _mm_loadu_si128(key + i));
      const __m128i product = _mm_mul_epu32(keyed, _mm_shuffle_epi32(keyed, _MM_SHUFFLE(0, 3, 0, 1)));
      acc[i] = _mm_add_epi64(acc[i], _mm_add_epi64(_mm_shuffle_epi32(word, _MM_SHUFFLE(1, 0, 3, 2)), product));
    }
    if (++in_block < STRIPES_PER_BLOCK) continue;
    // scramble(), two lanes to a register: the product of a lane and the
    // 32-bit prime from the products of its two halves.
    in_block = 0;
    const auto* last = reinterpret_cast<const __m128i*>(SECRET + sizeof SECRET - STRIPE);
    for (int i = 0; i < 4; ++i) {
      const __m128i lane = _mm_xor_si128(_mm_xor_si128(acc[i], _mm_srli_epi64(acc[i], 47)),
                                         _mm_loadu_si128(last + i));
      const __m128i low = _mm_mul_epu32(lane, prime);
      const __m128i high = _mm_mul_epu32(_mm_srli_epi64(lane, 32), prime);
      acc[i] = _mm_add_epi64(low, _mm_slli_epi64(high, 32));
    }
  }
  for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes) + i, acc[i]);
  return in_block;
}

#if !defined(_WIN32)
// (Not on Windows: mingw-w64 does not keep the stack aligned for the
// 256-bit registers a compiler may spill.)
__attribute__((target("avx2"))) std::size_t stripes_avx2(std::uint64_t lanes[8],
                                                         const unsigned char* p,
                                                         std::size_t count, std::size_t in_block) {
  __m256i acc[2];
  for (int i = 0; i < 2; ++i)
    acc[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes) + i);
  const __m256i prime = _mm256_set1_epi32(static_cast<int>(PRIME32_1));
  for (std::size_t s = 0; s < count; ++s) {
    const auto* in = reinterpret_cast<const __m256i*>(p + STRIPE * s);
    const auto* key = reinterpret_cast<const __m256i*>(SECRET + 8 * in_block);
    for (int i = 0; i < 2; ++i) {
      const __m256i word = _mm256_loadu_si256(in + i);
      const __m256i keyed = _mm256_xor_si256(word, _mm256_loadu_si256(key + i));
      const __m256i product =
          _mm256_mul_epu32(keyed, _mm256_shuffle_epi32(keyed, _MM_SHUFFLE(0, 3, 0, 1)));
      acc[i] = _mm256_add_epi64(
          acc[i], _mm256_add_epi64(_mm256_shuffle_epi32(word, _MM_SHUFFLE(1, 0, 3, 2)), product));
    }
    if (++in_block < STRIPES_PER_BLOCK) continue;
    in_block = 0;  // scramble(), as in the SSE2 loop
    const auto* last = reinterpret_cast<const __m256i*>(SECRET + sizeof SECRET - STRIPE);
    for (int i = 0; i < 2; ++i) {
      const __m256i lane = _mm256_xor_si256(_mm256_xor_si256(acc[i], _mm256_srli_epi64(acc[i], 47)),
                                            _mm256_loadu_si256(last + i));
      const __m256i low = _mm256_mul_epu32(lane, prime);
      const __m256i high = _mm256_mul_epu32(_mm256_srli_epi64(lane, 32), prime);
      acc[i] = _mm256_add_epi64(low, _mm256_slli_epi64(high, 32));
    }
  }
  for (int i = 0; i < 2; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes) + i, acc[i]);
  return in_block;
}
#endif

StripesFunction chosen_stripes() {
#if !defined(_WIN32)
  // Chosen while the program's statics are made, which may be before the
  // compiler's own look at the processor: it is asked to look first.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return stripes_avx2;
#endif
  return stripes_sse2;
}
#else
StripesFunction chosen_stripes() { return stripes_plain; }
#endif

// Chosen once, as the program starts; the same value whichever is chosen.
const StripesFunction best_stripes = chosen_stripes();

// The loop named, or null when this build or processor lacks it. The
// vector loops read the words as they lie, so they are for a little-endian
// host only.
StripesFunction stripes_for(StripeLoop loop) {
  if constexpr (std::endian::native != std::endian::little)
    return loop == StripeLoop::avx2 || loop == StripeLoop::sse2 ? nullptr : stripes_plain;
  switch (loop) {
    case StripeLoop::best: return best_stripes;
    case StripeLoop::plain: return stripes_plain;
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
    case StripeLoop::sse2: return stripes_sse2;
#if !defined(_WIN32)
    case StripeLoop::avx2: return best_stripes == stripes_avx2 ? stripes_avx2 : nullptr;
#endif
#endif
    default: return nullptr;
  }
}

}  // namespace

bool stripe_loop_here(StripeLoop loop) { return stripes_for(loop) != nullptr; }

Xxh3::Xxh3(StripeLoop loop)
    : stripes_(stripes_for(loop) ? stripes_for(loop) : stripes_plain),
      lanes_{PRIME32_3, PRIME1, PRIME2, PRIME3, PRIME4, PRIME32_2, PRIME5, PRIME32_1} {}

// `count` whole stripes at `p`, in one call of the loop.
void Xxh3::take_stripes(const unsigned char* p, std::size_t count) {
  if (count > 0) stripe_in_block_ = stripes_(lanes_, p, count, stripe_in_block_);
}

// Takes the whole stripes held, but never the last byte fed: the stripe
// that ends the input is taken by value(), with a secret of its own. Moves
// what is left to the front.
void Xxh3::take_held_stripes(bool more_follows) {
  std::size_t count = held_size_ / STRIPE;
  if (!more_follows && count > 0 && held_size_ % STRIPE == 0) --count;
  take_stripes(held_, count);
  held_size_ -= STRIPE * count;
  std::memmove(held_, held_ + STRIPE * count, held_size_);
}

void Xxh3::update(const void* bytes, std::size_t size) {
  if (size == 0) return;  // `bytes` may be null
  const auto* p = static_cast<const unsigned char*>(bytes);
  total_ += size;
  if (size >= STRIPE) {
    std::memcpy(last_, p + size - STRIPE, STRIPE);
  } else {
    std::memmove(last_, last_ + size, STRIPE - size);
    std::memcpy(last_ + STRIPE - size, p, size);
  }
  if (total_ <= SHORT_MAX) {  // still short: hashed whole by value()
    std::memcpy(held_ + held_size_, p, size);
    held_size_ += size;
    return;
  }
  if (held_size_ > 0) {
    // Fill the held bytes up to a whole stripe, then take what they hold.
    const std::size_t wanted = (STRIPE - held_size_ % STRIPE) % STRIPE;
    const std::size_t taken = std::min(wanted, size);
    std::memcpy(held_ + held_size_, p, taken);
    held_size_ += taken;
    p += taken;
    size -= taken;
    take_held_stripes(size > 0);
    if (size == 0) return;
  }
  // Nothing held: whole stripes straight from the piece, all but the one
  // with the piece's last byte.
  const std::size_t count = (size - 1) / STRIPE;
  take_stripes(p, count);
  p += STRIPE * count;
  size -= STRIPE * count;
  std::memcpy(held_, p, size);
  held_size_ = size;
}

std::uint64_t Xxh3::value() const {
  if (total_ <= SHORT_MAX) return hash_short(held_, held_size_);
  std::uint64_t lanes[8];
  std::memcpy(lanes, lanes_, sizeof lanes);
  stripe_plain(lanes, last_, SECRET + sizeof SECRET - STRIPE - 7);
  std::uint64_t hash = total_ * PRIME1;
  for (std::size_t i = 0; i < 4; ++i)
    hash += mul128_fold64(lanes[2 * i] ^ secret64(11 + 16 * i), lanes[2 * i + 1] ^ secret64(11 + 16 * i + 8));
  return xxh3_avalanche(hash);
}

// --- the checksum's text ---------------------------------------------------

std::string hex16_text(std::uint64_t value) {
  std::string hex(16, '0');
  for (int i = 0; i < 16; ++i) hex[static_cast<std::size_t>(i)] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xFu];
  return hex;
}

std::optional<std::uint64_t> parse_hex16(std::string_view text, bool either_case) {
  if (text.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (either_case && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

std::string checksum_text(const FileDigest& digest) {
  return (digest.kind == ChecksumKind::xxh3 ? "xxh3:" : "xxh64:") + hex16_text(digest.hash);
}

bool parse_checksum_text(std::string_view text, FileDigest* digest) {
  ChecksumKind kind;
  if (text.starts_with("xxh3:")) {
    kind = ChecksumKind::xxh3;
    text.remove_prefix(5);
  } else if (text.starts_with("xxh64:")) {
    kind = ChecksumKind::xxh64;
    text.remove_prefix(6);
  } else {
    return false;
  }
  const std::optional<std::uint64_t> hash = parse_hex16(text, false);
  if (!hash) return false;
  digest->hash = *hash;
  digest->kind = kind;
  return true;
}
