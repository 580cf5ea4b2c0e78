// Building user bases for tests: user records with chosen interpreted fields
// and random bytes everywhere else, so that a test sees at once when a byte
// the utility does not own is changed.
#pragma once

#include <array>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>

struct TestUser {
  std::string name;
  std::int16_t level = 20;
  std::int16_t calls = 10;
  std::int16_t messages = 5;
  std::string last_call = "12-15-26";
  std::uint8_t attribute = 0;
  std::array<std::uint8_t, 4> flags{};
};

inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

/// The 158-byte USERS.BBS record of `user`; uninterpreted bytes random.
inline std::string user_record(const TestUser& user, unsigned seed = 7) {
  std::string r = random_bytes(158, seed);
  auto put16 = [&](std::size_t at, std::int16_t v) {
    r[at] = static_cast<char>(static_cast<std::uint16_t>(v) & 0xff);
    r[at + 1] = static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
  };
  r[0] = static_cast<char>(user.name.size());
  r.replace(1, user.name.size(), user.name);
  r[110] = static_cast<char>(user.last_call.size());
  r.replace(111, user.last_call.size(), user.last_call);
  r[119] = static_cast<char>(user.attribute);
  for (int i = 0; i < 4; ++i) r[120 + i] = static_cast<char>(user.flags[i]);
  put16(128, user.messages);
  put16(132, user.level);
  put16(134, user.calls);
  return r;
}

/// A CONFIG.BBS whose bulletin directory is `directory`.
inline std::string config_file(const std::string& directory) {
  std::string c = random_bytes(600, 99);
  c[422] = static_cast<char>(directory.size());
  c.replace(423, directory.size(), directory);
  return c;
}

/// The four flag bytes of a 158-byte record as the dry run shows them,
/// "00/00/10/08".
inline std::string hex_flags(const std::string& record) {
  char text[12];
  std::snprintf(text, sizeof text, "%02X/%02X/%02X/%02X", static_cast<unsigned char>(record[120]),
                static_cast<unsigned char>(record[121]), static_cast<unsigned char>(record[122]),
                static_cast<unsigned char>(record[123]));
  return text;
}
