// One line of a report, assembled in place before it goes to its stream.
// The lines written for a user (a log line, a console line, a bulletin row)
// are a few hundred bytes at most, so they are built in a buffer inside the
// object, on the caller's stack: a pass over a large user base allocates
// nothing per user. A line that outgrows the buffer (a text longer than any
// the BBS stores) moves to the heap, so nothing is ever cut. It pays: in
// bench/run.sh at 1,000,000 users, building the same lines in std::string
// (a heap allocation for each) took the run from 0.49-0.50 s to 0.68 s of
// processor time.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

class TextLine {
 public:
  /// Holds the longest line the reports write: an ANSI bar row is the
  /// frame, a 35-character name and 46 cells of up to six bytes.
  static constexpr std::size_t INLINE_CAPACITY = 512;

  TextLine() = default;
  explicit TextLine(std::string_view start) { append(start); }
  TextLine(const TextLine&) = delete;
  TextLine& operator=(const TextLine&) = delete;

  void append(std::string_view text) {
    if (on_heap_ || text.size() > INLINE_CAPACITY || size_ + text.size() > INLINE_CAPACITY)
      return append_on_heap(text);
    if (!text.empty()) std::memcpy(inline_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  void append(std::size_t count, char c) {
    if (on_heap_ || count > INLINE_CAPACITY - size_) return append_on_heap(count, c);
    if (count <= FILL_BLOCK && FILL_BLOCK <= INLINE_CAPACITY - size_) {
      // The blanks that pad a field are a few at a time: one fixed-size
      // store of the whole block, of which only `count` bytes are kept.
      std::memset(inline_ + size_, c, FILL_BLOCK);
    } else {
      std::memset(inline_ + size_, c, count);
    }
    size_ += count;
  }
  TextLine& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  TextLine& operator+=(char c) {
    append(1, c);
    return *this;
  }

  std::string_view view() const {
    return on_heap_ ? std::string_view(heap_) : std::string_view(inline_, size_);
  }
  std::size_t size() const { return on_heap_ ? heap_.size() : size_; }
  /// Empties the line for the next, keeping its buffer.
  void clear() {
    size_ = 0;
    on_heap_ = false;
    heap_.clear();
  }

 private:
  static constexpr std::size_t FILL_BLOCK = 32;

  void move_to_heap();
  void append_on_heap(std::string_view text);
  void append_on_heap(std::size_t count, char c);

  char inline_[INLINE_CAPACITY];
  std::size_t size_ = 0;
  bool on_heap_ = false;
  std::string heap_;
};
