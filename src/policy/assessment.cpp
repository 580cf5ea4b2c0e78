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
  result.flags_before = result.flags_after = assessment_detail::load_flags(user);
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
  result.flags_after = assessment_detail::load_flags(user);
  return result;
}

namespace {

// A flag switch's mask where it lies in the four flag bytes taken as one
// little-endian number; 0 for a set that names no flag byte.
std::uint32_t flag_bits(std::int16_t set, std::uint32_t mask) {
  return valid_set(set) ? mask << (8 * set) : 0;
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
  UserRecord nuls;
  nuls.image[LAST_CALL_DATE_OFFSET] = 8;
  days_slots_.assign(std::size_t{1} << DAYS_SLOT_BITS, DaysSlot{0, reckoned_days(nuls)});
}

