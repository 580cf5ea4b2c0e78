// Building user bases for the tests and the user base generator: user
// records with chosen interpreted fields and random bytes everywhere else,
// so that a test sees at once when a byte the utility does not own is
// changed.
#pragma once

#include <algorithm>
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

/// Writes the fields of `user` the maintenance interprets over a 158-byte
/// USERS.BBS record image, leaving every other byte as it is. A name longer
/// than the field holds is cut to its 35 characters.
void put_user_fields(const TestUser& user, unsigned char* image);

/// The 158-byte USERS.BBS record of `user`; uninterpreted bytes random.
inline std::string user_record(const TestUser& user, unsigned seed = 7) {
  std::string r = random_bytes(158, seed);
  put_user_fields(user, reinterpret_cast<unsigned char*>(r.data()));
  return r;
}

/// A USERS.BBS of `users` callers, "Caller 0" on, each at level 20 but the
/// fifth at 3 (dropped with Kil5), all last called 12-15-26.
inline std::string callers_file(int users) {
  std::string file;
  for (int i = 0; i < users; ++i) {
    TestUser u;
    u.name = "Caller " + std::to_string(i);
    u.level = static_cast<std::int16_t>(i == 4 ? 3 : 20);
    file += user_record(u, 100 + static_cast<unsigned>(i));
  }
  return file;
}

/// A CONFIG.BBS whose bulletin directory is `directory`.
inline std::string config_file(const std::string& directory) {
  std::string c = random_bytes(600, 99);
  c[422] = static_cast<char>(directory.size());
  c.replace(423, directory.size(), directory);
  return c;
}
