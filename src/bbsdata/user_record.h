// The user record of the BBS, held as its whole byte image so that every
// byte the utility does not interpret is written back exactly as it was
// read. It is the only one of a user's three records with fields the
// utility reads; the only writes are to its security level and its four
// flag bytes. The two others are written back as they lie (user_entry.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
    return counted_string_view({image.data() + USER_NAME_OFFSET, USER_NAME_SIZE});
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
