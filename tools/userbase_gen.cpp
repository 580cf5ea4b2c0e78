// talmerune-userbase: makes BBS user bases to run the maintenance on, for
// the benchmark, the demo and the tests.
//
//   talmerune-userbase --users N [--seed S] [--today MM-DD-YY] DIR
//   talmerune-userbase --sample [--today MM-DD-YY] DIR
//
// Both write DIR/USERS.BBS, DIR/LASTREAD.BBS, DIR/COMBINED.BBS and
// DIR/CONFIG.BBS (DIR is created when missing). Last-call dates are counted
// back from --today, by default the real date of today.
//
// --users: N callers of a busy board, as many as asked for, the same base
// for the same seed. Plausible names (code page 437 letters among them),
// last calls spread over five years, most within the last month, a range of
// security levels, call counts from 1 to a few thousand and ratios from well
// under one call per message to hundreds, so that every branch of the
// maintenance is taken many times: users dropped by level and for
// inactivity, users protected from the inactivity rule, exempt users (flag
// D1 or A1), users who never posted, users with a bar in the bulletins.
// Every byte the maintenance does not interpret is random, and so are the
// companion records, so a byte the maintenance changes by mistake shows.
// The base is written as it is made, one user at a time: the memory used
// does not grow with N.
//
// --sample: the small, hand-picked base below, for a demonstration under
//
//   Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1 Log
//
// Each user shows one outcome. "Days" counts calendar days back from today;
// "limit" is the furthest last call that the BBS's day count still puts
// within 30 days of today, "past" the day before it. Flags are the bytes of
// sets A/B/C/D in hexadecimal; attr 10 is the "never delete for
// inactivity" bit. Ratio is calls per message (1000 for no messages).
//
//   Name                                 Lvl Calls Msgs Days Attr Flags       Outcome
//   René Lefèvre                         100  1520  912    0  00  00/00/00/08 normal, 1.67: level 20
//   Kevin Müller                           5    40   10    3  00  00/00/00/00 dropped: level 5 at Kil5
//   Jürgen Schäfer                         1     2    0    1  00  00/00/00/00 dropped: level 1
//   Ghost Rider                           -1    14    7    6  00  00/00/00/00 dropped: negative level
//   Zoë Ångström                           0    40   10    3  00  00/00/00/00 level 0 kept; 4.0 too high, stays 0, bar
//   François Dubois                       20   100   10   45  00  00/00/00/00 dropped: 45 days
//   Björn Lindqvist                       30   800  200  400  00  00/00/00/00 dropped: over a year
//   José Peña                             20    50    5 1900  00  00/00/00/00 dropped: five years
//   Ingrid Hägg                           30    11    5 limit 00  00/00/00/00 kept at 30 days; 2.2: level 20, bar
//   Olaf Strömberg                        30    11    5 past  00  00/00/00/00 dropped: 31 days
//   Little Jimmy                           2    50    1  400  00  00/00/00/01 dropped by both rules, though exempt
//   Hélène Côté                           20   100   10  200  10  00/00/00/00 protected; 10.0: level 10, bar
//   Åke Nordström                         50   300  200 1100  10  00/00/00/00 protected; 1.5: level 20
//   Ramón Núñez                          100   100    1    5  00  00/00/00/09 exempt (D1): untouched
//   Agnès Varda                           80    25    0   12  00  00/00/00/01 exempt, never posted: untouched
//   Sébastien Crête                       60   200    1   70  00  00/00/00/01 dropped: exemption does not save
//   Émile Zola                            30    12   12    2  00  00/00/00/00 bonus, 1.0: level 50
//   Ana Muñoz                             20    40   80    1  00  00/00/00/00 bonus, 0.5: level 50
//   Chloé Martin                          30     3    3    2  00  00/00/00/00 1.0 but only 3 calls: level 20
//   Noël Dupré                            30     2    5    2  00  00/00/00/00 0.4, 2 calls: level 20
//   Günther Böhm                          30     9    3    2  00  00/00/10/00 normal at 3.0: level 20, C5 off, D4 on, bar
//   Käthe Kollwitz                        30    11    5    7  00  00/00/00/00 normal, 2.2: level 20, bar
//   Maëlle Leclerc                        20     6    3    3  00  00/00/00/00 normal, 2.0: level 20, no bar
//   Gaston Lagaffe                        25    40   20    4  00  01/00/00/00 normal, 2.0; A1 set but D1 is the flag
//   Jean-Loïc Bénard                      30    21    5    5  00  00/00/00/08 too high, 4.2: level 10, D4 off, C5 on, bar
//   Çetin Özdemir                         30    10    3    9  00  00/00/00/00 too high, 3.33: level 10, bar
//   Frère Jacques                          8    10    3    0  00  00/00/00/00 too high, level 8 below Llow stays
//   Señor Frío                            50   300    6   14  00  00/00/00/00 far too high, 50.0: level 10, long bar
//   Mr. Wizard                           100  2400   30   20  00  00/00/00/00 very high, 80.0: level 10, long bar
//   Lurking Larry                         30     7    0    2  00  00/00/00/08 never posted: level 10, no-messages row
//   Brand-new Bob                         20     1    0    0  00  00/00/00/00 first call today, never posted
//   Thousand Calls Theo                   30  1000    1    3  00  00/00/00/00 1000 calls, 1 message: counts as none
//   Maximilian Alexander v. Württemberg   30    90   60    8  00  00/00/00/00 35-character name, 1.5: level 20
//   Anne-Françoise de La Rochère          20    75   10    6  00  00/00/00/00 28 characters, 7.5: level 10, bar
//   Bartholomew Ignatius Crumpet III      20    16    4   11  00  00/00/00/00 32 characters, 4.0: level 10, bar
//   Amélie Poulain                        20    18    6   29  00  00/00/00/00 3.0 at 29 days: level 20, bar
//
// Names are written here in Unicode and stored as code page 437 bytes.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/byte_order.h"
#include "testing/user_records.h"
#include "bbsdata/day_number.h"
#include "bbsdata/record_format.h"
#include "platform/terminal_text.h"

namespace {

// ---------------------------------------------------------------------------
// Random numbers: splitmix64, spelled out so that a seed gives the same base
// with every compiler and library (the standard distributions do not).

struct Random {
  std::uint64_t state;

  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  /// 0 to n - 1.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
  }
  /// lo to hi, both included.
  int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint32_t>(hi - lo + 1))); }
  /// True with a chance of `per_mille` in a thousand.
  bool chance(std::uint32_t per_mille) { return below(1000) < per_mille; }
  void fill(unsigned char* out, std::size_t size) {
    while (size >= 8) {
      std::uint64_t v = next();
      std::memcpy(out, &v, 8);
      out += 8;
      size -= 8;
    }
    if (size > 0) {
      std::uint64_t v = next();
      std::memcpy(out, &v, size);
    }
  }
};

// ---------------------------------------------------------------------------
// Code page 437: the names below are Unicode; the BBS stores cp437 bytes.

class Cp437 {
 public:
  Cp437() {
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::string utf8;
      append_cp437_as_utf8(utf8, std::string(1, static_cast<char>(b)));
      byte_of_[utf8] = static_cast<unsigned char>(b);
    }
  }

  /// The cp437 bytes of a UTF-8 text; a character cp437 lacks is an error.
  std::string from_utf8(std::string_view text) const {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      auto lead = static_cast<unsigned char>(text[i]);
      std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (length == 1) {
        out.push_back(text[i]);
      } else {
        auto found = byte_of_.find(std::string(text.substr(i, length)));
        if (found == byte_of_.end()) {
          std::fprintf(stderr, "talmerune-userbase: no code page 437 letter for \"%.*s\"\n",
                       static_cast<int>(text.size()), text.data());
          std::exit(2);
        }
        out.push_back(static_cast<char>(found->second));
      }
      i += length;
    }
    return out;
  }

 private:
  std::map<std::string, unsigned char> byte_of_;
};

// ---------------------------------------------------------------------------
// Calendar dates, by the proleptic Gregorian calendar, as days since
// 1970-01-01 (the usual civil-date conversion), so that "so many days ago"
// is a real date the BBS could have written.

struct Date {
  int year;
  int month;
  int day;
};

long days_from_civil(Date d) {
  int y = d.year - (d.month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long mp = (d.month + 9) % 12;
  const long doy = (153 * mp + 2) / 5 + d.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date civil_from_days(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  Date d;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

/// "MM-DD-YY", as the BBS writes a last call.
std::string date_text(Date d) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", d.month % 100, d.day % 100, d.year % 100);
  return text;
}

DayNumber bbs_day_number(Date d) {
  return day_number(static_cast<std::int16_t>(d.day), static_cast<std::int16_t>(d.month),
                    static_cast<std::int16_t>(d.year % 100));
}

bool parse_today(const char* text, Date* out) {
  int month = 0, day = 0, year2 = 0;
  char tail = 0;
  if (std::strlen(text) != 8 || std::sscanf(text, "%2d-%2d-%2d%c", &month, &day, &year2, &tail) != 3)
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  // Two-digit years: the BBS's callers lived from 1980 to 2079.
  out->year = year2 >= 80 ? 1900 + year2 : 2000 + year2;
  out->month = month;
  out->day = day;
  return civil_from_days(days_from_civil(*out)).day == day;  // no 02-30
}

Date real_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (const std::tm* found = std::localtime(&now)) local = *found;
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// ---------------------------------------------------------------------------
// One user as the generator chooses it; every other byte is random.

using User = TestUser;

/// The 158-byte USERS.BBS record of `user`, random wherever the BBS keeps
/// fields the maintenance does not read (and past the counted texts).
void make_user_record(const User& user, Random& random, unsigned char* image) {
  random.fill(image, USER_RECORD_SIZE);
  put_user_fields(user, image);
}

// The four files of a base, written with large buffers as the users come.
class BaseWriter {
 public:
  explicit BaseWriter(const std::string& directory) : directory_(directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    users_ = open("USERS.BBS", users_buffer_);
    last_read_ = open("LASTREAD.BBS", last_read_buffer_);
    combined_ = open("COMBINED.BBS", combined_buffer_);
  }

  void add(const User& user, Random& random) {
    unsigned char image[LAST_READ_RECORD_SIZE];
    make_user_record(user, random, image);
    put(users_, image, USER_RECORD_SIZE, "USERS.BBS");
    random.fill(image, LAST_READ_RECORD_SIZE);
    put(last_read_, image, LAST_READ_RECORD_SIZE, "LASTREAD.BBS");
    random.fill(image, COMBINED_RECORD_SIZE);
    put(combined_, image, COMBINED_RECORD_SIZE, "COMBINED.BBS");
  }

  /// CONFIG.BBS: random settings, an empty bulletin directory (the
  /// bulletins go beside the user files), then the three files closed.
  void finish(Random& random) {
    constexpr std::size_t CONFIG_SIZE = 512;
    static_assert(CONFIG_SIZE >= BULLETIN_DIRECTORY_OFFSET + BULLETIN_DIRECTORY_SIZE);
    unsigned char config[CONFIG_SIZE];
    random.fill(config, CONFIG_SIZE);
    config[BULLETIN_DIRECTORY_OFFSET] = 0;
    std::FILE* file = open("CONFIG.BBS", config_buffer_);
    put(file, config, CONFIG_SIZE, "CONFIG.BBS");
    close(file, "CONFIG.BBS");
    close(users_, "USERS.BBS");
    close(last_read_, "LASTREAD.BBS");
    close(combined_, "COMBINED.BBS");
  }

 private:
  static constexpr std::size_t BUFFER_SIZE = 1 << 20;

  [[noreturn]] void fail(const char* what, const char* name) {
    std::fprintf(stderr, "talmerune-userbase: cannot %s %s/%s: %s\n", what, directory_.c_str(), name,
                 std::strerror(errno));
    std::exit(1);
  }

  // The buffer is given, not left to the library: without one, a size
  // asked of setvbuf is not honoured and the files go out in 4 KiB writes.
  std::FILE* open(const char* name, std::vector<char>& buffer) {
    std::string path = directory_ + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) fail("create", name);
    buffer.resize(BUFFER_SIZE);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    return file;
  }
  void put(std::FILE* file, const unsigned char* bytes, std::size_t size, const char* name) {
    if (std::fwrite(bytes, 1, size, file) != size) fail("write", name);
  }
  void close(std::FILE* file, const char* name) {
    if (std::fclose(file) != 0) fail("write", name);
  }

  std::string directory_;
  std::vector<char> users_buffer_, last_read_buffer_, combined_buffer_, config_buffer_;
  std::FILE* users_ = nullptr;
  std::FILE* last_read_ = nullptr;
  std::FILE* combined_ = nullptr;
};

// ---------------------------------------------------------------------------
// --users N: a random base.

// Callers' names. Unicode here; stored as code page 437.
constexpr const char* FIRST_NAMES[] = {
    "John",    "Mary",     "Michael", "Linda",  "David",   "Susan",   "Robert",  "Karen",
    "James",   "Patricia", "Steve",   "Nancy",  "Mark",    "Lisa",    "Paul",    "Sandra",
    "Kevin",   "Donna",    "Brian",   "Carol",  "Gary",    "Sharon",  "Jeff",    "Laura",
    "René",    "Hélène",   "François","Amélie", "Jérôme",  "Zoë",     "Noël",    "Agnès",
    "Jürgen",  "Günther",  "Käthe",   "Jörg",   "Björn",   "Åsa",     "Märta",   "Ulrich",
    "José",    "Begoña",   "Iñigo",   "Ramón",  "Nuño",    "María",   "Inés",    "Joaquín",
    "Çetin",   "Anaïs",    "Loïc",    "Maëlle", "Eva",     "Léa",     "Gaëtan",  "Cécile",
    "Tom",     "Bill",     "Ann",     "Joe",    "Sue",     "Ed",      "Al",      "Kim",
};
constexpr const char* LAST_NAMES[] = {
    "Smith",    "Johnson",   "Williams", "Brown",    "Jones",     "Miller",   "Davis",
    "Wilson",   "Anderson",  "Taylor",   "Thomas",   "Moore",     "Martin",   "Jackson",
    "Thompson", "White",     "Harris",   "Clark",    "Lewis",     "Walker",   "Young",
    "Lefèvre",  "Côté",      "Bénard",   "Dupré",    "Crête",     "Gagné",    "Lévesque",
    "Müller",   "Schäfer",   "Böhm",     "Größ",     "Köhler",    "Strömberg","Ångström",
    "Peña",     "Muñoz",     "Núñez",    "Ibáñez",   "Castañeda", "García",   "Gómez",
    "Özdemir",  "Çelik",     "Façade",   "Noël",     "Leclerc",   "Hägg",     "Nordström",
    "O'Brien",  "McDonald",  "Van Dyke", "De la Tour","Fitzgerald","Kowalski", "Nakamura",
};
constexpr const char* HANDLES[] = {
    "The Wizard",   "Night Owl",      "Dark Knight",   "Modem Man",     "Byte Bandit",
    "Phreak",       "Zero Cool",      "Captain Crunch","Señor Frío",    "Le Chat Noir",
    "Über Geek",    "Sysop's Friend", "Doom Player",   "ANSI Artist",   "Baud Rate",
    "Mr. Échec",
};
constexpr char INITIALS[] = "ABCDEFGHJKLMNPRSTW";

template <typename T, std::size_t N>
constexpr std::uint32_t count_of(const T (&)[N]) {
  return static_cast<std::uint32_t>(N);
}

std::string random_name(Random& random, const Cp437& cp437) {
  std::string name;
  if (random.chance(40)) {
    name = HANDLES[random.below(count_of(HANDLES))];
  } else {
    name = FIRST_NAMES[random.below(count_of(FIRST_NAMES))];
    if (random.chance(120)) {
      name += ' ';
      name += INITIALS[random.below(sizeof INITIALS - 1)];
      name += '.';
    }
    name += ' ';
    name += LAST_NAMES[random.below(count_of(LAST_NAMES))];
    if (random.chance(30)) {  // a double-barrelled name, sometimes past 26 or 30 columns
      name += '-';
      name += LAST_NAMES[random.below(count_of(LAST_NAMES))];
    }
  }
  return cp437.from_utf8(name);
}

/// A number from 1 to `most`, small numbers far more often than large ones
/// (each power of two about equally likely).
int spread_count(Random& random, int most) {
  int bits = 0;
  while ((1 << (bits + 1)) <= most) ++bits;
  int band = random.between(0, bits);
  int lo = 1 << band;
  int hi = (2 << band) - 1;
  if (hi > most) hi = most;
  return random.between(lo, hi);
}

User random_user(Random& random, const Cp437& cp437, long today) {
  User user;
  user.name = random_name(random, cp437);

  // Levels: the usual ladder of a board, a few twits and new users at or
  // below 5, a few at 0, the odd damaged negative one.
  static constexpr std::int16_t LADDER[] = {10, 15, 20, 20, 20, 25, 30, 30, 50, 100};
  std::uint32_t kind = random.below(1000);
  if (kind < 40)
    user.level = static_cast<std::int16_t>(random.between(1, 5));
  else if (kind < 60)
    user.level = 0;
  else if (kind < 62)
    user.level = -1;
  else
    user.level = LADDER[random.below(count_of(LADDER))];

  // Last calls: most within the month, the rest over five years.
  int days_ago;
  std::uint32_t when = random.below(1000);
  if (when < 780)
    days_ago = random.between(0, 30);
  else if (when < 920)
    days_ago = random.between(31, 365);
  else
    days_ago = random.between(366, 5 * 365);
  user.last_call = date_text(civil_from_days(today - days_ago));

  // Calls, and messages from a ratio in tenths of calls per message: lurkers
  // who never posted, heavy posters under one call per message, and a tail
  // of callers who hardly post at all.
  user.calls = static_cast<std::int16_t>(spread_count(random, 4000));
  std::uint32_t posting = random.below(1000);
  if (posting < 150) {
    user.messages = 0;
  } else if (posting < 155) {
    user.calls = 1000;  // the one message that counts as none
    user.messages = 1;
  } else {
    int tenths;
    switch (random.below(4)) {
      case 0: tenths = random.between(3, 10); break;
      case 1: tenths = random.between(10, 30); break;
      case 2: tenths = random.between(30, 100); break;
      default: tenths = random.between(100, 3000); break;
    }
    long messages = (static_cast<long>(user.calls) * 10 + tenths / 2) / tenths;
    user.messages = static_cast<std::int16_t>(messages < 1 ? 1 : messages > 32767 ? 32767 : messages);
  }

  // The attribute's other bits are the BBS's business; bit 4 for a few.
  user.attribute = static_cast<std::uint8_t>(random.below(256) & ~ATTRIBUTE_NO_INACTIVITY_DELETE);
  if (random.chance(60)) user.attribute |= ATTRIBUTE_NO_INACTIVITY_DELETE;

  // Flags: now and then a flag of the sysop's own, and a few users carry
  // D1 or A1, the exemption flags of a run with FvipD1 or without Fvip.
  for (std::uint8_t& set : user.flags)
    if (random.chance(250)) set = static_cast<std::uint8_t>(1u << random.below(8));
  if (random.chance(30)) user.flags[3] |= 0x01;
  if (random.chance(30)) user.flags[0] |= 0x01;
  return user;
}

// ---------------------------------------------------------------------------
// --sample: the users of the table at the top.

constexpr int LIMIT = -1;  // furthest last call still within 30 BBS days
constexpr int PAST = -2;   // the day before that

struct SampleUser {
  const char* name;
  std::int16_t level;
  std::int16_t calls;
  std::int16_t messages;
  int days_ago;
  std::uint8_t attribute;
  std::uint8_t flags[4];
};

constexpr SampleUser SAMPLE[] = {
    {"René Lefèvre", 100, 1520, 912, 0, 0x00, {0, 0, 0, 0x08}},
    {"Kevin Müller", 5, 40, 10, 3, 0x00, {0, 0, 0, 0}},
    {"Jürgen Schäfer", 1, 2, 0, 1, 0x00, {0, 0, 0, 0}},
    {"Ghost Rider", -1, 14, 7, 6, 0x00, {0, 0, 0, 0}},
    {"Zoë Ångström", 0, 40, 10, 3, 0x00, {0, 0, 0, 0}},
    {"François Dubois", 20, 100, 10, 45, 0x00, {0, 0, 0, 0}},
    {"Björn Lindqvist", 30, 800, 200, 400, 0x00, {0, 0, 0, 0}},
    {"José Peña", 20, 50, 5, 1900, 0x00, {0, 0, 0, 0}},
    {"Ingrid Hägg", 30, 11, 5, LIMIT, 0x00, {0, 0, 0, 0}},
    {"Olaf Strömberg", 30, 11, 5, PAST, 0x00, {0, 0, 0, 0}},
    {"Little Jimmy", 2, 50, 1, 400, 0x00, {0, 0, 0, 0x01}},
    {"Hélène Côté", 20, 100, 10, 200, 0x10, {0, 0, 0, 0}},
    {"Åke Nordström", 50, 300, 200, 1100, 0x10, {0, 0, 0, 0}},
    {"Ramón Núñez", 100, 100, 1, 5, 0x00, {0, 0, 0, 0x09}},
    {"Agnès Varda", 80, 25, 0, 12, 0x00, {0, 0, 0, 0x01}},
    {"Sébastien Crête", 60, 200, 1, 70, 0x00, {0, 0, 0, 0x01}},
    {"Émile Zola", 30, 12, 12, 2, 0x00, {0, 0, 0, 0}},
    {"Ana Muñoz", 20, 40, 80, 1, 0x00, {0, 0, 0, 0}},
    {"Chloé Martin", 30, 3, 3, 2, 0x00, {0, 0, 0, 0}},
    {"Noël Dupré", 30, 2, 5, 2, 0x00, {0, 0, 0, 0}},
    {"Günther Böhm", 30, 9, 3, 2, 0x00, {0, 0, 0x10, 0}},
    {"Käthe Kollwitz", 30, 11, 5, 7, 0x00, {0, 0, 0, 0}},
    {"Maëlle Leclerc", 20, 6, 3, 3, 0x00, {0, 0, 0, 0}},
    {"Gaston Lagaffe", 25, 40, 20, 4, 0x00, {0x01, 0, 0, 0}},
    {"Jean-Loïc Bénard", 30, 21, 5, 5, 0x00, {0, 0, 0, 0x08}},
    {"Çetin Özdemir", 30, 10, 3, 9, 0x00, {0, 0, 0, 0}},
    {"Frère Jacques", 8, 10, 3, 0, 0x00, {0, 0, 0, 0}},
    {"Señor Frío", 50, 300, 6, 14, 0x00, {0, 0, 0, 0}},
    {"Mr. Wizard", 100, 2400, 30, 20, 0x00, {0, 0, 0, 0}},
    {"Lurking Larry", 30, 7, 0, 2, 0x00, {0, 0, 0, 0x08}},
    {"Brand-new Bob", 20, 1, 0, 0, 0x00, {0, 0, 0, 0}},
    {"Thousand Calls Theo", 30, 1000, 1, 3, 0x00, {0, 0, 0, 0}},
    {"Maximilian Alexander v. Württemberg", 30, 90, 60, 8, 0x00, {0, 0, 0, 0}},
    {"Anne-Françoise de La Rochère", 20, 75, 10, 6, 0x00, {0, 0, 0, 0}},
    {"Bartholomew Ignatius Crumpet III", 20, 16, 4, 11, 0x00, {0, 0, 0, 0}},
    {"Amélie Poulain", 20, 18, 6, 29, 0x00, {0, 0, 0, 0}},
};

/// The most days back whose last call the BBS's day count still puts at
/// most 30 days before today (its days are not quite calendar days).
int furthest_within_30(long today) {
  const DayNumber now = bbs_day_number(civil_from_days(today));
  int furthest = 0;
  for (int back = 0; back <= 40; ++back)
    if (day_difference(now, bbs_day_number(civil_from_days(today - back))) <= 30) furthest = back;
  return furthest;
}

void write_sample(BaseWriter& base, const Cp437& cp437, long today) {
  Random random{0x7A1E5};
  const int limit = furthest_within_30(today);
  for (const SampleUser& s : SAMPLE) {
    User user;
    user.name = cp437.from_utf8(s.name);
    user.level = s.level;
    user.calls = s.calls;
    user.messages = s.messages;
    int back = s.days_ago == LIMIT ? limit : s.days_ago == PAST ? limit + 1 : s.days_ago;
    user.last_call = date_text(civil_from_days(today - back));
    // The attribute's other bits stay the BBS's own, and random.
    user.attribute = static_cast<std::uint8_t>((random.below(256) & ~ATTRIBUTE_NO_INACTIVITY_DELETE) |
                                               s.attribute);
    std::memcpy(user.flags.data(), s.flags, sizeof user.flags);
    base.add(user, random);
  }
  base.finish(random);
}

// ---------------------------------------------------------------------------

[[noreturn]] void usage() {
  std::fputs(
      "usage: talmerune-userbase --users N [--seed S] [--today MM-DD-YY] DIR\n"
      "       talmerune-userbase --sample [--today MM-DD-YY] DIR\n",
      stderr);
  std::exit(2);
}

bool parse_count(const char* text, unsigned long long* out) {
  if (!text || !*text || *text == '-') return false;
  char* end = nullptr;
  errno = 0;
  *out = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  bool sample = false;
  bool have_users = false;
  unsigned long long users = 0;
  unsigned long long seed = 1;
  const char* today_text = nullptr;
  const char* directory = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (word == "--sample") {
      sample = true;
    } else if (word == "--users") {
      if (!parse_count(value, &users)) usage();
      have_users = true;
      ++i;
    } else if (word == "--seed") {
      if (!parse_count(value, &seed)) usage();
      ++i;
    } else if (word == "--today") {
      if (!value) usage();
      today_text = value;
      ++i;
    } else if (!word.empty() && word[0] == '-') {
      usage();
    } else if (!directory) {
      directory = argv[i];
    } else {
      usage();
    }
  }
  if (!directory || sample == have_users) usage();

  Date today_date = real_today();
  if (today_text && !parse_today(today_text, &today_date)) {
    std::fprintf(stderr, "talmerune-userbase: --today wants a date MM-DD-YY, not \"%s\"\n", today_text);
    return 2;
  }
  const long today = days_from_civil(today_date);

  Cp437 cp437;
  BaseWriter base(directory);
  if (sample) {
    write_sample(base, cp437, today);
  } else {
    Random random{seed};
    for (unsigned long long i = 0; i < users; ++i) base.add(random_user(random, cp437, today), random);
    base.finish(random);
  }
  return 0;
}
