// A caller's name with its escape bytes replaced, for the bulletins and
// RATIO.LOG; a plain name is passed through as it is.
#include "reports/escape_free.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr char ESCAPE = '\x1b';

}  // namespace

std::string_view escape_free(std::string_view text, std::string& buffer) {
  // Nearly every name is plain: one search and the caller's bytes are used as
  // they are.
  const std::size_t first = text.find(ESCAPE);
  if (first == std::string_view::npos) return text;
  buffer.assign(text.data(), text.size());
  std::replace(buffer.begin() + static_cast<std::ptrdiff_t>(first), buffer.end(), ESCAPE, '?');
  return buffer;
}
