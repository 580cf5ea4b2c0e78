// The one field of CONFIG.BBS the utility reads: the directory the BBS shows
// its bulletins from, used as a plain prefix of the bulletin file names.
#pragma once

#include <string>

#include "platform/in_stream.h"

/// Reads the 58-byte counted string at offset 422 of CONFIG.BBS. Bytes past
/// the end of the file count as zero, so a short file gives the text its
/// bytes make up, and one that ends before offset 423 an empty text.
std::string read_bulletin_directory(InStream& config);
