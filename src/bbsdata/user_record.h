// The user record of the BBS, held as its whole byte image so that every
// byte the utility does not interpret is written back exactly as it was
// read. It is the only one of a user's three records with fields the
// utility reads; the only writes are to its security level and its four
// flag bytes. The two others are written back as they lie (user_entry.h).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <new>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bbsdata/byte_order.h"
#include "bbsdata/counted_string.h"
#include "bbsdata/record_format.h"

struct UserRecord {
  std::array<unsigned char, USER_RECORD_SIZE> image{};

  std::string name() const {
    return counted_string_text({image.data() + USER_NAME_OFFSET, USER_NAME_SIZE});
  }
  /// The name in place, valid while the record is: the assessment changes
  /// only the level and flag bytes, never the name's.
  std::string_view name_view() const {
#if defined(__SSE2__)
    // The field and the bytes after it in the record looked at at once for
    // a NUL, the count's end standing for one: as counted_string_view,
    // word after word up to the count, the preview took 8 instructions a
    // user more (bench/README.md).
    static_assert(USER_NAME_OFFSET + 1 + 48 <= USER_RECORD_SIZE && USER_NAME_SIZE - 1 < 48);
    const unsigned char* const text = image.data() + USER_NAME_OFFSET + 1;
    const __m128i zero = _mm_setzero_si128();
    auto nuls_in = [&](std::size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))));
    };
    std::size_t count = image[USER_NAME_OFFSET];
    if (count > USER_NAME_SIZE - 1) count = USER_NAME_SIZE - 1;
    const std::uint64_t ends = nuls_in(0) | nuls_in(16) << 16 | nuls_in(32) << 32 | std::uint64_t{1} << count;
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(std::countr_zero(ends)));
#else
    return counted_string_view({image.data() + USER_NAME_OFFSET, USER_NAME_SIZE});
#endif
  }
  /// The last-call date text in place, like name_view().
  std::string_view last_call_date() const {
    return counted_string_view({image.data() + LAST_CALL_DATE_OFFSET, LAST_CALL_DATE_SIZE});
  }
  std::uint8_t attribute() const { return image[ATTRIBUTE_OFFSET]; }
  /// Flag byte of set 0 (A) to 3 (D).
  std::uint8_t flags(std::size_t set) const { return image[FLAGS_OFFSET + set]; }
  void set_flags(std::size_t set, std::uint8_t value) { image[FLAGS_OFFSET + set] = value; }
  std::int16_t messages() const { return get_le16(image.data(), MESSAGES_OFFSET); }
  std::int16_t security_level() const { return get_le16(image.data(), SECURITY_LEVEL_OFFSET); }
  void set_security_level(std::int16_t level) {
    put_le16(image.data(), SECURITY_LEVEL_OFFSET, level);
  }
  std::int16_t calls() const { return get_le16(image.data(), CALLS_OFFSET); }
};

/// The user record lying at `bytes` (USER_RECORD_SIZE of them, in a buffer
/// of bytes such as a stream's), read where it lies: a record is its bytes
/// and nothing else, so the buffer holds it as it holds them.
inline const UserRecord& record_at(const unsigned char* bytes) {
  static_assert(sizeof(UserRecord) == USER_RECORD_SIZE && alignof(UserRecord) == 1);
  static_assert(std::is_trivially_copyable_v<UserRecord> && std::is_aggregate_v<UserRecord>);
  return *std::launder(reinterpret_cast<const UserRecord*>(bytes));
}
