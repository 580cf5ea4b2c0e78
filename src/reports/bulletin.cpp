// Drawing talmer.asc and talmer.ans: header, one row per user with its bar
// against the threshold, trailer; which users get a row is the assessment's.
#include "reports/bulletin.h"

#include <cstdint>
#include <string>

#include "reports/text_format.h"
#include "version_number.h"

namespace {

constexpr int BAR_CELLS = 46;
constexpr std::size_t NAME_FIELD = 31;

// The separators under the title and above the closing banner: 32 rules,
// then nine grid junctions over (or under) cells 0 to 40, each followed by
// four rules, then the right end over cell 45.
std::string separator(std::string_view start, char junction) {
  std::string line(start);
  line += '\xc3';
  line.append(32, '\xc4');
  for (int group = 0; group < 9; ++group) {
    line += junction;
    line.append(4, '\xc4');
  }
  line += '\xb4';
  return line;
}

// The top and bottom lines of the frame, 79 columns.
std::string frame_line(std::string_view start, char left, char right) {
  std::string line(start);
  line += left;
  line.append(77, '\xc4');
  line += right;
  return line;
}

std::string ruler_start() {
  std::string line = "\n\xb3";
  line.append(32, ' ');
  return line;
}

// How each kind of bar cell is drawn: one byte in the ASC row, at most six
// in the ANS row. By BarCell; the second row is for the first cell after a
// grid line, where the ANS bulletin switches green on for the rest of the
// group.
struct CellDrawing {
  char asc;
  std::uint8_t ans_size;
  char ans[7];
};
constexpr CellDrawing CELL_DRAWINGS[2][5] = {
    {{'\xb3', 6, "\x1b[35m\xb3"}, {'\xba', 6, "\x1b[31m\xba"}, {' ', 1, " "},
     {'\xdb', 1, "\xdb"}, {'\xb0', 1, "\xb0"}},
    {{'\xb3', 6, "\x1b[35m\xb3"}, {'\xba', 6, "\x1b[31m\xba"}, {' ', 1, " "},
     {'\xdb', 6, "\x1b[32m\xdb"}, {'\xb0', 6, "\x1b[32m\xb0"}},
};

constexpr const CellDrawing& drawing_of(int i, BarCell kind) {
  return CELL_DRAWINGS[i % 5 == 1 ? 1 : 0][static_cast<int>(kind)];
}

// A whole row of 46 cells drawn one way: every cell filled up to the
// threshold, every cell filled past it, or every cell blank, with the grid
// lines in all three. A bulletin may list a good part of the user base, so
// a bar row is not drawn cell by cell: it is three pieces of these, cut at
// cell boundaries, with the threshold mark in place of its grid line. It
// pays: in bench/run.sh at 1,000,000 users, drawing each cell by bar_cell
// instead took the run from 0.54-0.55 s to 0.63-0.65 s of processor time.
struct RowDrawing {
  char asc[BAR_CELLS] = {};
  char ans[BAR_CELLS * 6] = {};
  std::size_t ans_start[BAR_CELLS + 1] = {};  // where cell i begins in `ans`
};

constexpr RowDrawing row_drawing(BarCell filling) {
  RowDrawing row;
  std::size_t size = 0;
  for (int i = 0; i < BAR_CELLS; ++i) {
    row.ans_start[i] = size;
    const CellDrawing& cell = drawing_of(i, i % 5 == 0 ? BarCell::grid_line : filling);
    row.asc[i] = cell.asc;
    for (std::size_t k = 0; k < cell.ans_size; ++k) row.ans[size++] = cell.ans[k];
  }
  row.ans_start[BAR_CELLS] = size;
  return row;
}

constexpr RowDrawing UP_TO_THRESHOLD_ROW = row_drawing(BarCell::up_to_threshold);
constexpr RowDrawing PAST_THRESHOLD_ROW = row_drawing(BarCell::past_threshold);
constexpr RowDrawing BLANK_ROW = row_drawing(BarCell::blank);

/// The last cell of the row (0 to 45) that a bar of `bar_value` fills: cell
/// i is filled when i is not above bar_value, compared as real numbers, as
/// bar_cell has it; -1 when none is, 46 when all are (a NaN included, which
/// no cell is above).
int last_filled_cell(float bar_value) {
  const double value = bar_value;
  if (value >= BAR_CELLS) return BAR_CELLS;
  if (value >= 0.0) return static_cast<int>(value);  // the whole cells below it
  if (value < 0.0) return -1;
  return BAR_CELLS;
}

}  // namespace

BarCell bar_cell(int i, float bar_value, std::int16_t bar_mark) {
  if (i % 5 == 0) return i == bar_mark ? BarCell::threshold_mark : BarCell::grid_line;
  // The cell index against the float itself: at a bar value of exactly 21.0
  // cell 21 is still filled.
  if (static_cast<double>(i) > static_cast<double>(bar_value)) return BarCell::blank;
  if (i > bar_mark) return BarCell::past_threshold;
  return BarCell::up_to_threshold;
}

void write_bulletin_headers(OutStream& asc, OutStream& ans, std::int16_t day,
                            std::int16_t month, std::int16_t year2) {
  const std::string date = two_digit_date(day, month, year2, '/');

  asc.write(frame_line("\n", '\xda', '\xbf'));
  asc.write("\n\xb3 \xaf TALMERUNE \xae  Users that Hate posting Messages ....Too Bad !! " +
            date + "     \xb3");
  asc.write(separator("\n", '\xc2'));
  asc.write(ruler_start() + "\xb3....1....2....3....4....5....6....7....8....\xb3");

  ans.write("\n\x1b[2J");
  ans.write(frame_line("\n\x1b[0m\x1b[35m", '\xda', '\xbf'));
  ans.write(
      "\n\x1b[35m\xb3 \x1b[32m\xaf \x1b[36mTALMERUNE \x1b[32m\xae  \x1b[1;31m"
      "Users that Hate posting Messages ....Too Bad !!\x1b[33m " +
      date + "    \x1b[0;35m \xb3");
  // Separator and ruler show in the magenta left at the end of the title.
  ans.write(separator("\n", '\xc2'));
  ans.write(ruler_start() +
            "\xb3\x1b[37m....1....2....3....4....5....6....7....8....\x1b[35m\xb3");
}

void write_bulletin_row(OutStream& asc, OutStream& ans, std::string_view name,
                        const Assessment& assessment) {
  switch (assessment.row) {
    case BulletinRow::none:
      return;
    case BulletinRow::no_messages:
      write_no_messages_row(asc, ans, name);
      return;
    case BulletinRow::bar:
      write_bar_row(asc, ans, name, assessment.bar_value, assessment.bar_mark);
      return;
  }
}

void write_bar_row(OutStream& asc, OutStream& ans, std::string_view name, float bar_value,
                   std::int16_t bar_mark) {
  TextLine asc_line("\n\xb3 ");
  append_left(asc_line, name, NAME_FIELD);
  TextLine ans_line("\n\x1b[35m\xb3 \x1b[36m");
  append_left(ans_line, name, NAME_FIELD);

  // By bar_cell: the filled cells are those up to last_filled, and of those
  // the ones up to the mark show in the lighter shade.
  const int filled_end = last_filled_cell(bar_value) + 1;
  const int mark = bar_mark;
  const int light_end = mark + 1 < 0 ? 0 : mark + 1 < filled_end ? mark + 1 : filled_end;
  const struct Piece {
    const RowDrawing* row;
    int begin, end;
  } pieces[] = {{&UP_TO_THRESHOLD_ROW, 0, light_end},
                {&PAST_THRESHOLD_ROW, light_end, filled_end},
                {&BLANK_ROW, filled_end, BAR_CELLS}};
  auto draw_cells = [&](int begin, int end) {
    for (const Piece& piece : pieces) {
      const int from = begin > piece.begin ? begin : piece.begin;
      const int to = end < piece.end ? end : piece.end;
      if (from >= to) continue;
      const RowDrawing& row = *piece.row;
      asc_line += std::string_view(row.asc + from, static_cast<std::size_t>(to - from));
      ans_line += std::string_view(row.ans + row.ans_start[from],
                                   row.ans_start[to] - row.ans_start[from]);
    }
  };
  if (mark >= 0 && mark < BAR_CELLS && mark % 5 == 0) {
    const CellDrawing& threshold = drawing_of(mark, BarCell::threshold_mark);
    draw_cells(0, mark);
    asc_line += threshold.asc;
    ans_line += std::string_view(threshold.ans, threshold.ans_size);
    draw_cells(mark + 1, BAR_CELLS);
  } else {
    draw_cells(0, BAR_CELLS);
  }
  asc.write(asc_line.view());
  ans.write(ans_line.view());
}

void write_no_messages_row(OutStream& asc, OutStream& ans, std::string_view name) {
  TextLine asc_line("\n\xb3 ");
  append_left(asc_line, name, NAME_FIELD);
  asc_line += "\xb3   No Message Posted since Validation !!!   \xb3";
  asc.write(asc_line.view());

  TextLine ans_line("\n\x1b[35m\xb3 \x1b[32m");
  append_left(ans_line, name, NAME_FIELD);
  ans_line += "\x1b[35m\xb3 \x1b[1;35m  NO Message Posted since Validation !!!   \x1b[0;35m\xb3";
  ans.write(ans_line.view());
}

void write_bulletin_trailers(OutStream& asc, OutStream& ans) {
  const std::string gap(13, ' ');
  const std::string prompt = "\n" + std::string(26, ' ') + "Press [ Enter ] to continue\x01";

  asc.write(separator("\n", '\xc1'));
  asc.write(
      "\n\xb3 \xdb\xb2\xb1\xb0\xaf TALMERUNE \xae\xb0\xb1\xb2\xdb   vers.: " TALMERUNE_VERSION "E - July 1990"
      "    \xdb\xb2\xb1\xb0 " +
      gap + " \xb0\xb1\xb2\xdb \xb3");
  asc.write(frame_line("\n", '\xc0', '\xd9'));
  asc.write(prompt);

  ans.write(separator("\n\x1b[35m", '\xc1'));
  ans.write(
      "\n\xb3\x1b[36m \xdb\xb2\xb1\xb0\xaf \x1b[1;33mTALMERUNE \x1b[0;36m\xae\xb0\xb1\xb2\xdb"
      "   \x1b[37mvers.: " TALMERUNE_VERSION "E - July 1990   \x1b[32m \xdb\xb2\xb1\xb0 " +
      gap + " \xb0\xb1\xb2\xdb \x1b[35m\xb3");
  // Bottom and prompt lines show in the magenta left by the banner line; the
  // attributes are reset only after the prompt, as the file's last bytes.
  ans.write(frame_line("\n", '\xc0', '\xd9'));
  ans.write(prompt + "\x1b[0;m");
}
