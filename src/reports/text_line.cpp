// TextLine's move to the heap for a line longer than its buffer.
#include "reports/text_line.h"

void TextLine::move_to_heap() {
  if (on_heap_) return;
  heap_.assign(inline_, size_);
  on_heap_ = true;
}

void TextLine::append_on_heap(std::string_view text) {
  move_to_heap();
  heap_.append(text);
}

void TextLine::append_on_heap(std::size_t count, char c) {
  move_to_heap();
  heap_.append(count, c);
}
