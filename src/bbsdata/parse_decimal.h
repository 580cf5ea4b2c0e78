// Reading a decimal number from the start of a text, the way the option words
// and the BBS's date texts are read: never an error, always 16 bits.
#pragma once

#include <cstdint>
#include <string_view>

/// Skips white space, takes an optional sign and the digits that follow;
/// the value is taken modulo 65536 as a signed 16-bit number. No digits: 0.
/// Whatever follows the digits is not looked at.
std::int16_t parse_decimal(std::string_view text);
