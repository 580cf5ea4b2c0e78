// The text of a counted-string field, as a copy or as a view; the bytes past
// the count stay the record's own and are never looked at.
#include "bbsdata/counted_string.h"

#include <cstring>

std::string counted_string_text(CountedString field) {
  return std::string(counted_string_view(field));
}

std::string_view counted_string_view(CountedString field) {
  if (field.size == 0) return std::string_view();
  std::size_t count = field.field[0];
  if (count > field.size - 1) count = field.size - 1;
  const char* text = reinterpret_cast<const char*>(field.field + 1);
  const void* nul = std::memchr(text, '\0', count);
  if (nul) count = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  return std::string_view(text, count);
}
