// The layouts of the BBS's files, as the BBS itself writes them. Records are
// plain sequences of fixed-size byte images, little-endian, with no header;
// record i of LASTREAD.BBS and of COMBINED.BBS belongs to the user of record
// i of USERS.BBS. Only the offsets below are interpreted; every other byte
// is carried through unchanged.
#pragma once

#include <cstddef>

// USERS.BBS: one 158-byte record per user.
constexpr std::size_t USER_RECORD_SIZE = 158;
constexpr std::size_t USER_NAME_OFFSET = 0;         // counted string, 36 bytes
constexpr std::size_t USER_NAME_SIZE = 36;
constexpr std::size_t LAST_CALL_DATE_OFFSET = 110;  // counted string "MM-DD-YY", 9 bytes
constexpr std::size_t LAST_CALL_DATE_SIZE = 9;
constexpr std::size_t ATTRIBUTE_OFFSET = 119;       // bit 4: never deleted for inactivity
constexpr std::size_t FLAGS_OFFSET = 120;           // four flag bytes, sets A to D
constexpr std::size_t FLAG_SET_COUNT = 4;
constexpr std::size_t MESSAGES_OFFSET = 128;        // signed 16-bit
constexpr std::size_t SECURITY_LEVEL_OFFSET = 132;  // signed 16-bit
constexpr std::size_t CALLS_OFFSET = 134;           // signed 16-bit

constexpr unsigned char ATTRIBUTE_NO_INACTIVITY_DELETE = 0x10;

// LASTREAD.BBS and COMBINED.BBS: companion records, never interpreted.
constexpr std::size_t LAST_READ_RECORD_SIZE = 400;
constexpr std::size_t COMBINED_RECORD_SIZE = 200;

// CONFIG.BBS: only the bulletin directory is read.
constexpr std::size_t BULLETIN_DIRECTORY_OFFSET = 422;  // counted string, 58 bytes
constexpr std::size_t BULLETIN_DIRECTORY_SIZE = 58;
