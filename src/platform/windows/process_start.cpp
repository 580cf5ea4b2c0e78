// The process made fit for a run on Windows: each missing standard handle
// put on NUL, no error box from the system that would hold a scheduled run
// waiting for a click, and the words read from the wide command line.
#include "platform/process_start.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include "platform/windows/wide_text.h"

bool prepare_process() {
  // A drive that is not ready (a removable disk, a lost share) must fail the
  // call, never ask the sysop's desktop to insert a disk.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // A scheduled task may start the program with no standard handles at
  // all; what it writes there then goes to NUL, as if to a console nobody
  // reads, rather than fail.
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : streams) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (null == INVALID_HANDLE_VALUE || !SetStdHandle(which, null)) return false;
  }
  return true;
}

std::vector<std::string> command_line_words(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) words.push_back(program_text(wide[i]));
  LocalFree(wide);
  return words;
}
