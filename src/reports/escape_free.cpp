// A caller's name with its escape bytes replaced, for the bulletins and
// RATIO.LOG; a plain name is passed through as it is.
#include "reports/escape_free.h"

#include <algorithm>
#include <cstddef>

namespace {

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F;
}

}  // namespace

std::string_view escape_free(std::string_view text, std::string& buffer) {
  // Nearly every name is plain: one look at each byte and the caller's
  // bytes are used as they are.
  const auto first = std::find_if(text.begin(), text.end(), is_control);
  if (first == text.end()) return text;
  buffer.assign(text.data(), text.size());
  std::replace_if(buffer.begin() + (first - text.begin()), buffer.end(), is_control, '?');
  return buffer;
}
