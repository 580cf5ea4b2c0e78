// The texts of a file that cannot be opened and of a pass that cannot go on,
// and the ending of a command with its exit status.
#include "driver/commands/run_messages.h"

#include "platform/shown_text.h"

std::string open_failure_text(std::string_view label, std::string_view error) {
  std::string text = "\nUnable to open ";
  text += label;
  text += ": ";
  text += error;
  text += "\n";
  return text;
}

std::string pass_failure_text(const ReadResult& read, std::uint64_t record,
                              std::string_view read_error, std::string_view name,
                              const BbsNames& names) {
  const std::string& source = names.bbs[read.stream];
  std::string text = "\n";
  if (read.kind == ReadResult::failed) {
    text += "Unable to read ";
    text += source;
    text += " at user " + std::to_string(record) + ": ";
    text += read_error;
  } else {
    text += source + " ends before " + names.bbs[ReadResult::users] +
            ": it has no record for user " + std::to_string(record) + " (";
    // A caller's name, never obeyed by the sysop's terminal.
    append_shown(text, name, false);
    text += ").";
  }
  return text;
}

std::string stop_signal_text(Platform& platform, bool during_swap) {
  const std::optional<StopSignal> signal = platform.waiting_stop_signal();
  if (!signal) return std::string();
  if (!during_swap)
    return "\n" + signal->name + " came during the pass: the run stops before the swap.";
  return "\n" + signal->name +
         " came during the swap: the program waited until every file was in place, and ends "
         "now as the signal asks (exit status " + std::to_string(signal->status) + ").\n";
}

int finish_with(Console& console, int status, const std::string& text) {
  if (!text.empty()) console.write_err(text);
  (void)console.flush();
  return status;
}
