// A test user's chosen fields put into its record image at the BBS's offsets;
// the random bytes around them are the caller's.
#include "testing/user_records.h"

#include <cstring>

#include "bbsdata/byte_order.h"
#include "bbsdata/record_format.h"

void put_user_fields(const TestUser& user, unsigned char* image) {
  const std::size_t name_length = std::min(user.name.size(), USER_NAME_SIZE - 1);
  image[USER_NAME_OFFSET] = static_cast<unsigned char>(name_length);
  std::memcpy(image + USER_NAME_OFFSET + 1, user.name.data(), name_length);
  const std::size_t date_length = std::min(user.last_call.size(), LAST_CALL_DATE_SIZE - 1);
  image[LAST_CALL_DATE_OFFSET] = static_cast<unsigned char>(date_length);
  std::memcpy(image + LAST_CALL_DATE_OFFSET + 1, user.last_call.data(), date_length);
  image[ATTRIBUTE_OFFSET] = user.attribute;
  for (std::size_t set = 0; set < FLAG_SET_COUNT; ++set) image[FLAGS_OFFSET + set] = user.flags[set];
  put_le16(image, MESSAGES_OFFSET, user.messages);
  put_le16(image, SECURITY_LEVEL_OFFSET, user.level);
  put_le16(image, CALLS_OFFSET, user.calls);
}
