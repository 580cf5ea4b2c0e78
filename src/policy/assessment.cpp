// Assessing one user against the run settings: deletions, exemption, ratio,
// level and flag switches, bulletin row; writing it out is left to others.
#include "policy/assessment.h"

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bbsdata/byte_order.h"
#include "bbsdata/record_format.h"

// The ratio is a single-precision number: the verdicts at the threshold and
// the halfway bar lengths depend on every division and product being
// rounded to float, not held in a wider register.
static_assert(FLT_EVAL_METHOD == 0, "the ratio must be computed in plain float");

namespace {

/// True for a set index that names one of the user's four flag bytes.
bool valid_set(std::int16_t set) {
  return set >= 0 && static_cast<std::size_t>(set) < FLAG_SET_COUNT;
}

void or_flag(UserRecord& user, const FlagSwitch& flag) {
  if (!valid_set(flag.set)) return;
  auto set = static_cast<std::size_t>(flag.set);
  user.set_flags(set, static_cast<std::uint8_t>(user.flags(set) | flag.mask));
}

/// Takes the mask off the flag byte, modulo 256. Right after or_flag the
/// bit is set, so this clears exactly that bit and borrows from no other.
void subtract_flag(UserRecord& user, const FlagSwitch& flag) {
  if (!valid_set(flag.set)) return;
  auto set = static_cast<std::size_t>(flag.set);
  user.set_flags(set, static_cast<std::uint8_t>(user.flags(set) - flag.mask));
}

bool carries_flag(const UserRecord& user, const FlagRef& flag) {
  if (!valid_set(flag.set) || flag.bit < 0 || flag.bit > 7) return false;
  return (user.flags(static_cast<std::size_t>(flag.set)) & (1u << flag.bit)) != 0;
}

// The two deletion rules, both looked at for every user.
void apply_deletions(const UserRecord& user, const RunSettings& settings, DayNumber today,
                     Assessment& result) {
  // A sysop's Kil removes devalidated users; level 0 is never touched.
  const std::int16_t level = user.security_level();
  if (level <= settings.kil && level != 0) result.deleted_low_level = true;

  CalendarDate last_call = parse_last_call_date(user.last_call_date());
  DayNumber last_call_day = day_number(last_call.day, last_call.month, last_call.year2);
  result.days_since_last_call = day_difference(today, last_call_day);
  if (result.days_since_last_call > settings.del) {
    if ((user.attribute() & ATTRIBUTE_NO_INACTIVITY_DELETE) == 0)
      result.deleted_inactive = true;
    else
      result.spared_by_attribute = true;
  }
}

// The user's bulletin row: the callers who never posted, and a bar for
// every ratio above Ram minus one.
void choose_row(const RunSettings& settings, Assessment& result) {
  if (result.ratio == NO_MESSAGES_RATIO) {
    result.row = BulletinRow::no_messages;
  } else if (result.ratio > static_cast<float>(wrap16(static_cast<std::int64_t>(settings.ram) - 1))) {
    result.row = BulletinRow::bar;
    result.bar_value = result.ratio * 5.0f;
    result.bar_mark = wrap16(static_cast<std::int64_t>(settings.ram) * 5);
  }
}

}  // namespace

Assessment assess_user(UserRecord& user, const RunSettings& settings, DayNumber today) {
  Assessment result;
  result.level_before = user.security_level();
  result.level_after = result.level_before;
  apply_deletions(user, settings, today, result);

  // The ratio is computed for every user, so the log can show it even for
  // those who are dropped.
  const std::int16_t calls_stored = user.calls();
  const float calls = static_cast<float>(calls_stored);
  const float messages = static_cast<float>(user.messages());
  result.ratio = messages > 0.0f ? calls / messages : NO_MESSAGES_RATIO;

  if (result.dropped()) return result;

  if (carries_flag(user, settings.fvip)) {
    result.exempt = true;
    return result;
  }

  if (settings.flags_mode) {
    or_flag(user, settings.flow);
    or_flag(user, settings.fnor);
  }

  const float ram = static_cast<float>(settings.ram);

  // Ratio OK: normal level, Fnor stays on and Flow goes off.
  if (ram >= result.ratio) {
    if (settings.levels_mode) user.set_security_level(settings.lnor);
    if (settings.flags_mode) subtract_flag(user, settings.flow);
  }

  // Bonus for callers who post at least once a call.
  if (result.ratio <= 1.0f && calls_stored > settings.ram && settings.lvip != 0) {
    user.set_security_level(settings.lvip);
  }

  // Ratio too high: degraded level (never raised to it), Flow stays on and
  // Fnor goes off.
  if (ram < result.ratio) {
    if (settings.levels_mode && user.security_level() >= settings.llow) {
      user.set_security_level(settings.llow);
    }
    if (settings.flags_mode) subtract_flag(user, settings.fnor);
  }

  choose_row(settings, result);
  result.level_after = user.security_level();
  return result;
}

namespace {

// A flag switch's mask where it lies in the four flag bytes taken as one
// little-endian number; 0 for a set that names no flag byte.
std::uint32_t flag_bits(std::int16_t set, std::uint32_t mask) {
  return valid_set(set) ? mask << (8 * set) : 0;
}

std::uint32_t load_flags(const UserRecord& user) {
  return static_cast<std::uint32_t>(user.flags(0)) | static_cast<std::uint32_t>(user.flags(1)) << 8 |
         static_cast<std::uint32_t>(user.flags(2)) << 16 |
         static_cast<std::uint32_t>(user.flags(3)) << 24;
}

void store_flags(UserRecord& user, std::uint32_t flags) {
  for (std::size_t set = 0; set < FLAG_SET_COUNT; ++set)
    user.set_flags(set, static_cast<std::uint8_t>(flags >> (8 * set)));
}

// The month, day and year of a last call MM-DD-YY, read from its eight
// bytes as one word: each digit less '0' in its byte, a pair's tens times
// ten plus its units in the tens' byte. False for any other text, which
// parse_last_call_date reads.
bool usual_last_call(const UserRecord& user, int& month, int& day, int& year2) {
  const unsigned char* field = user.image.data() + LAST_CALL_DATE_OFFSET;
  if (field[0] < 8) return false;
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(&word, field + 1, 8);
  else
    for (int i = 7; i >= 0; --i) word = word << 8 | field[1 + i];
  constexpr std::uint64_t DIGITS = 0xFFFF00FFFF00FFFFull;
  constexpr std::uint64_t DASHES = 0x00002D00002D0000ull;
  if ((word & ~DIGITS) != DASHES) return false;
  const std::uint64_t values = (word & DIGITS) ^ 0x3030003030003030ull;
  if ((values & 0xF0F000F0F000F0F0ull) != 0 ||
      ((values + 0x0606000606000606ull) & 0x1010001010001010ull) != 0)
    return false;
  const std::uint64_t pairs = values * 10 + (values >> 8);
  month = static_cast<int>(pairs & 0xFF);
  day = static_cast<int>((pairs >> 24) & 0xFF);
  year2 = static_cast<int>((pairs >> 48) & 0xFF);
  return true;
}

}  // namespace

AssessmentPlan::AssessmentPlan(const RunSettings& settings, DayNumber today)
    : settings_(settings),
      today_(today),
      ram_(static_cast<float>(settings.ram)),
      bar_above_(static_cast<float>(wrap16(static_cast<std::int64_t>(settings.ram) - 1))),
      bar_mark_(wrap16(static_cast<std::int64_t>(settings.ram) * 5)) {
  if (valid_set(settings.fvip.set) && settings.fvip.bit >= 0 && settings.fvip.bit <= 7)
    exempt_mask_ = flag_bits(settings.fvip.set, 1u << settings.fvip.bit);
  if (settings.flags_mode) {
    off_when_ok_ = flag_bits(settings.flow.set, settings.flow.mask);
    off_when_high_ = flag_bits(settings.fnor.set, settings.fnor.mask);
    both_on_ = off_when_ok_ | off_when_high_;
  }
  for (int year = 0; year < 100; ++year)
    for (int month = 0; month < MONTHS; ++month)
      days_to_today_[static_cast<std::size_t>(year * MONTHS + month)] = day_difference(
          today, day_number(0, static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)));
}

std::int16_t AssessmentPlan::days_since_last_call(const UserRecord& user) const {
  int month = 0, day = 0, year2 = 0;
  if (usual_last_call(user, month, day, year2) && month < MONTHS)
    return wrap16(days_to_today_[static_cast<std::size_t>(year2 * MONTHS + month)] - day);
  const CalendarDate last_call = parse_last_call_date(user.last_call_date());
  return day_difference(today_, day_number(last_call.day, last_call.month, last_call.year2));
}

// The level assess_user's steps 7 to 9 leave, for a user neither dropped
// nor exempt whose ratio is OK or not.
std::int16_t AssessmentPlan::level_after(const UserRecord& user, float ratio, bool ok) const {
  std::int16_t level = user.security_level();
  if (ok && settings_.levels_mode) level = settings_.lnor;
  if (ratio <= 1.0f && user.calls() > settings_.ram && settings_.lvip != 0) level = settings_.lvip;
  if (!ok && settings_.levels_mode && level >= settings_.llow) level = settings_.llow;
  return level;
}

Assessment AssessmentPlan::assess(UserRecord& user) const {
  Assessment result;
  result.level_before = user.security_level();
  result.level_after = result.level_before;
  const std::int16_t level = result.level_before;
  result.deleted_low_level = level <= settings_.kil && level != 0;
  result.days_since_last_call = days_since_last_call(user);
  const bool past_del = result.days_since_last_call > settings_.del;
  const bool kept_by_attribute = (user.attribute() & ATTRIBUTE_NO_INACTIVITY_DELETE) != 0;
  result.deleted_inactive = past_del && !kept_by_attribute;
  result.spared_by_attribute = past_del && kept_by_attribute;
  const float messages = static_cast<float>(user.messages());
  result.ratio = messages > 0.0f ? static_cast<float>(user.calls()) / messages : NO_MESSAGES_RATIO;
  if (result.dropped()) return result;
  const std::uint32_t flags = load_flags(user);
  if ((flags & exempt_mask_) != 0) {
    result.exempt = true;
    return result;
  }
  const bool ok = ram_ >= result.ratio;
  if (both_on_ != 0) store_flags(user, (flags | both_on_) & ~(ok ? off_when_ok_ : off_when_high_));
  result.level_after = level_after(user, result.ratio, ok);
  user.set_security_level(result.level_after);
  if (result.ratio == NO_MESSAGES_RATIO) {
    result.row = BulletinRow::no_messages;
  } else if (result.ratio > bar_above_) {
    result.row = BulletinRow::bar;
    result.bar_value = result.ratio * 5.0f;
    result.bar_mark = bar_mark_;
  }
  return result;
}
