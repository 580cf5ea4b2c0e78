// A console for tests that records every call in order, one entry a call
// ("clear", "colour 3", "attribute 31", "coloured:text", "out:text",
// "ready:text", "err:text", "flush"), so a screen can be checked call by call.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

class RecordingConsole : public Console {
 public:
  void clear_screen() override { calls.push_back("clear"); }
  void set_text_colour(int colour) override { calls.push_back("colour " + std::to_string(colour)); }
  void set_text_attribute(int attribute) override {
    calls.push_back("attribute " + std::to_string(attribute));
  }
  void write_coloured(std::string_view text) override {
    calls.push_back("coloured:" + std::string(text));
  }
  void write_shown(std::string_view text) override {
    calls.push_back("shown:" + std::string(text));
  }
  void write_out(std::string_view text) override { calls.push_back("out:" + std::string(text)); }
  bool shows_utf8() const override { return false; }
  void write_ready(std::string_view text) override {
    calls.push_back("ready:" + std::string(text));
  }
  void write_err(std::string_view text) override { calls.push_back("err:" + std::string(text)); }
  bool flush() override {
    calls.push_back("flush");
    return true;
  }
  /// Never a terminal.
  int columns() override { return 0; }

  std::vector<std::string> calls;
};
