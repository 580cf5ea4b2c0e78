// The BBS stores text as counted strings: a field of N bytes whose first
// byte is the number of characters that follow. The bytes past the count are
// not part of the text and are carried through untouched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// A counted-string field inside a record image.
struct CountedString {
  const unsigned char* field;  // the N bytes of the field
  std::size_t size;            // N
};

/// The text of the field: the counted characters, ending early at a NUL.
/// A count larger than the field allows is read as N - 1 characters, so
/// neither the field nor the text is ever overrun.
std::string counted_string_text(CountedString field);

/// The same text, read in place: a view into the field's bytes, valid while
/// they are. The pass reads every user's name this way, with no copy.
std::string_view counted_string_view(CountedString field);
