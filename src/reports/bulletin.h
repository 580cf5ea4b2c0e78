// The two bulletins the BBS shows its callers: talmer.asc in code page 437
// box characters and talmer.ans in ANSI colour, 79 columns, listing the
// users with a poor ratio as bars against the threshold, and the users who
// never posted. Both are text streams, lines written line feed first.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/out_stream.h"
#include "policy/assessment.h"

enum class BarCell { grid_line, threshold_mark, blank, past_threshold, up_to_threshold };

/// The kind of bar cell i (0 to 45).
BarCell bar_cell(int i, float bar_value, std::int16_t bar_mark);

void write_bulletin_headers(OutStream& asc, OutStream& ans, std::int16_t day,
                            std::int16_t month, std::int16_t year2);
void write_bulletin_row(OutStream& asc, OutStream& ans, std::string_view name,
                        const Assessment& assessment);
void write_bar_row(OutStream& asc, OutStream& ans, std::string_view name, float bar_value,
                   std::int16_t bar_mark);
void write_no_messages_row(OutStream& asc, OutStream& ans, std::string_view name);
void write_bulletin_trailers(OutStream& asc, OutStream& ans);
