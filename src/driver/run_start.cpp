#include "driver/run_start.h"

#include "bbsdata/bbs_files.h"
#include "bbsdata/bulletin_directory.h"
#include "driver/interrupted_rotation.h"
#include "driver/option_words.h"
#include "driver/run_messages.h"

namespace {

std::unique_ptr<File> open_source(Platform& platform, const char* name) {
  std::string error;
  std::unique_ptr<File> file = platform.open_read(name, &error);
  if (!file) platform.console().write_err(open_failure_text(name, error));
  return file;
}

StartResult stopped(StartStop why) {
  StartResult result;
  result.stop = why;
  return result;
}

}  // namespace

StartResult check_and_open(Platform& platform, const std::vector<std::string>& option_words) {
  Console& console = platform.console();

  // Before anything is emptied: tell the sysop if an earlier swap was cut
  // short, while the other versions are still where it left them.
  const InterruptedRotation interrupted = find_interrupted_rotation(platform);
  if (!interrupted.report.empty()) console.write_err(interrupted.report + "\n");
  if (interrupted.must_stop) return stopped(StartStop::refused);

  RunStart start;
  for (std::size_t i = 0; i < 3; ++i) {
    start.sources[i] = open_source(platform, USER_FILES[i].bbs);
    if (!start.sources[i]) return stopped(StartStop::open_failed);
  }
  std::unique_ptr<File> config_file = open_source(platform, CONFIG_FILE);
  if (!config_file) return stopped(StartStop::open_failed);
  {
    InStream config(*config_file, 1024);
    start.bulletin_directory = read_bulletin_directory(config);
    if (config.failed()) {
      // Not a short file (that gives an empty directory): the disk failed,
      // and the bulletins would go to the wrong place without a word.
      console.write_err(std::string("\nUnable to read ") + CONFIG_FILE + ": " + config.error());
      return stopped(StartStop::read_failed);
    }
  }
  (void)config_file->close();

  // Settings, the one clock reading, today, the defaults.
  start.settings = parse_options(option_words);
  start.now = platform.read_clock();
  start.date = calendar_date(start.now.year, start.now.month, start.now.day);
  start.today = day_number(start.date.day, start.date.month, start.date.year2);
  apply_defaults(start.settings);

  for (std::size_t i = 0; i < 3; ++i) start.in[i] = std::make_unique<InStream>(*start.sources[i]);
  StartResult result;
  result.start = std::move(start);
  return result;
}
