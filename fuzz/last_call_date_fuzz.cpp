// A user's last-call date as the BBS stores it: a counted string of up to
// eight characters, "MM-DD-YY" when the BBS wrote it, but anything at all
// in a damaged user file. Reading it and taking its day number must never
// fail, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bbsdata/counted_string.h"
#include "bbsdata/day_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The raw text, as given.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CalendarDate date = parse_last_call_date(text);
  DayNumber day = day_number(date.day, date.month, date.year2);
  (void)day_difference(day_number(20, 12, 26), day);

  // The same bytes as the 9-byte field of a user record, count byte first.
  unsigned char field[9] = {};
  for (std::size_t i = 0; i < size && i < sizeof field; ++i) field[i] = data[i];
  const std::string stored = counted_string_text({field, sizeof field});
  if (stored.size() > 8) __builtin_trap();
  date = parse_last_call_date(stored);
  (void)day_number(date.day, date.month, date.year2);
  return 0;
}
