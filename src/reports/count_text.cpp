// A count with its thousands set apart by commas.
#include "reports/count_text.h"

#include <algorithm>

std::string grouped(std::uint64_t n) {
  // Built from the units up, since the groups are counted from the right,
  // a comma before every fourth digit, then turned round.
  std::string text;
  int digits = 0;
  do {
    if (digits != 0 && digits % 3 == 0) text.push_back(',');
    text.push_back(static_cast<char>('0' + n % 10));
    n /= 10;
    ++digits;
  } while (n != 0);
  std::reverse(text.begin(), text.end());
  return text;
}
