// The text of a counted-string field, as a copy or as a view; the bytes past
// the count stay the record's own and are never looked at.
#include "bbsdata/counted_string.h"


std::string counted_string_text(CountedString field) {
  return std::string(counted_string_view(field));
}
