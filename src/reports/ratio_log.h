// RATIO.LOG: the run's record for the sysop, written only with Log. A dated
// header, then for each user either its deletion lines or its level line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/out_stream.h"
#include "platform/platform.h"
#include "policy/assessment.h"

/// "Mon Aug 06 14:05:09 1990\n": the date text of the run's clock reading.
std::string log_date_text(const LocalTime& now);

void write_log_header(OutStream& log, const LocalTime& now);
void log_deletions(OutStream& log, std::string_view name, const Assessment& assessment);
void log_user_line(OutStream& log, std::string_view name, std::int16_t level, float ratio);
