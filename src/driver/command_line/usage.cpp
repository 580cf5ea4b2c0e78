// The usage screen and the list of long options; when to show them is the
// run's to decide.
#include "driver/command_line/usage.h"

#include <string>

// Writes fixed help text through the Console it is given. show_usage clears the screen and then
// hands over the syntax line and its explanations in separate write_out calls; show_long_options
// clears nothing, so called second it leaves the usage screen standing. The two share no state and
// report no status. The usage test compares the exact sequence of calls, so splitting, joining or
// reordering them here means changing its list too.
void show_usage(Console& console, std::string_view program_name) {
  console.clear_screen();
  // Each piece begins with a line feed, so the cursor stays at the end of the line just written.
  // The synopsis also ends with one, which leaves a blank line above the Ram3 row.
  console.write_out("\nSyntax:");
  // The program name is written as it is, never read as a format.
  std::string synopsis = "\n ";
  // An empty name is no special case: the blank before it and the one after it then stand side by
  // side.
  synopsis += program_name;
  synopsis += " Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1\n";
  console.write_out(synopsis);
  console.write_out("\n       Ram3  ...> Ratio Calls/Messages        - ex: 3 calls per 1 ms");
  console.write_out("\n       Llow10 ..> Degradation level           - ex: level 10 after");
  console.write_out("\n       Lnor20 ..> Normal Level - Ratio OK     - ex: level 20");
  console.write_out("\n       Lvip50 ..> Bouns Level - Ratio <= 1    - ex: level 50");
  console.write_out("\n       FlowC5 ..> Flag to switch - High ratio - ex: Flag C5 ON - D4 OFF");
  console.write_out("\n       FnorD4 ..> Flag to switch - Ratio OK   - ex: Flag D4 ON - C5 OFF");
  console.write_out("\n       FvipD1 ..> THE UNTOUCHABLES            - ex: If Flag D4 ON");
  console.write_out("\n       Del30 ...> # days without calling      - ex: 30");
  console.write_out("\n       Kil5 ....> Devalidation level          - ex: 5 and less ");
  console.write_out("\n       Log .....> Write Ratio.log - Users message ratio ");
  // Ends the Log line, so the long options, which begin with a line feed of their own, follow
  // after one blank line.
  console.write_out("\n");
  // The caller pushes standard output out before the process ends.
}

void show_long_options(Console& console) {
  console.write_out(
      "\nLong options (each taking a value also as --option=value):\n"
      "  --dry-run           show what a run with these words would do; change nothing\n"
      "  --quiet             for cron: only a run's summary line on standard output,\n"
      "                      warnings and errors on the error stream\n"
      "  --undo              swap the last run's backups back (again: redo the run)\n"
      "  --force             with --undo: undo although the BBS's files changed since;\n"
      "                      with a run: go on past a host clock that went back, or\n"
      "                      remove the versions past a lower --keep; with --restore:\n"
      "                      put back a version that no longer matches its record\n"
      "  --backups           list the earlier versions that can be put back\n"
      "  --restore NAME      put back the version --backups names NAME\n"
      "  --keep N            keep N earlier versions in MAINT.OLD (7; 0 stores none)\n"
      "  --max-drop PERCENT  stop a run that would drop more of the users (50)\n"
      "  --go-back           after a swap cut short: rename the files back as they were\n"
      "  --finish-swap       after a swap cut short: make the rest of its renames\n"
      "  --now DATE          stand the clock at a local DATE: YYYY-MM-DD (its\n"
      "                      midnight) or YYYY-MM-DDTHH:MM[:SS]\n"
      "  --drive C=DIR       DOS drive C: of CONFIG.BBS is the host's DIR (repeatable)\n"
      "  --bulletin-dir DIR  write the bulletins in DIR, whatever CONFIG.BBS says\n"
      "  --directory DIR     (or -C DIR) work in DIR, the BBS's directory, as if\n"
      "                      started there; other relative paths are taken from DIR\n"
      "  --drop-surplus      let the run drop companion records past the last user\n"
      "  --version           show the version\n"
      "  --help              show this screen\n"
      "See the manual, man talmerune, for the whole story.\n");
}
