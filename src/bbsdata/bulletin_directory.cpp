// CONFIG.BBS's bulletin directory field read as its counted string; where the
// DOS path it names lies on this host is left to bbs_directory/dos_path.
#include "bbsdata/bulletin_directory.h"

#include <array>

#include "bbsdata/counted_string.h"
#include "bbsdata/record_format.h"

std::string read_bulletin_directory(InStream& config) {
  std::array<unsigned char, BULLETIN_DIRECTORY_SIZE> field{};
  if (config.seek(BULLETIN_DIRECTORY_OFFSET)) config.read(field.data(), field.size());
  return counted_string_text({field.data(), field.size()});
}
