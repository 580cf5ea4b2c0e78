/*
 * Exchanges a BBS file with its rewritten copy by three renames through a temporary name, and
 * turns a failed exchange into instructions for the sysop. The result keeps success and error text
 * per rename, from which the report works out where each version ended up.
 */
#include "driver/file_rotation.h"

RotationResult rotate_file(Platform& platform, const std::string& bbs_name,
                           const std::string& bak_name) {
  RotationResult result;
  const std::string temp = ROTATION_TEMP_NAME;
  // All three are tried even after a failure; a name still in use makes the next rename fail
  // instead of overwriting a version.
  result.renamed[0] = platform.rename_noreplace(bbs_name, temp, &result.errors[0]);
  result.renamed[1] = platform.rename_noreplace(bak_name, bbs_name, &result.errors[1]);
  result.renamed[2] = platform.rename_noreplace(temp, bak_name, &result.errors[2]);
  return result;
}

std::string describe_failed_rotation(const std::string& bbs_name, const std::string& bak_name,
                                     const RotationResult& result) {
  const std::string temp = ROTATION_TEMP_NAME;
  const std::string from[3] = {bbs_name, bak_name, temp};
  const std::string to[3] = {temp, bbs_name, bak_name};

  // Follow both versions through the renames that went through.
  std::string previous = bbs_name;
  std::string rewritten = bak_name;
  if (result.renamed[0]) previous = temp;
  if (result.renamed[1]) rewritten = bbs_name;
  // Without a successful first rename, the temporary file was a leftover and not this file's
  // previous version.
  if (result.renamed[2] && previous == temp) previous = bak_name;

  std::string text = "\nUnable to swap " + bbs_name + " and " + bak_name + ":";
  for (int i = 0; i < 3; ++i)
    if (!result.renamed[i])
      text += " rename " + from[i] + " to " + to[i] + " failed (" + result.errors[i] + ");";
  // Turns the last semicolon into a full stop; this relies on at least one failed rename.
  text.back() = '.';
  text += "\nThe BBS's previous " + bbs_name + " is now " + previous + ", the rewritten one " +
          rewritten + ".";
  if (previous == bbs_name && rewritten == bak_name) {
    text += " Nothing changed for this file.";
  } else if (rewritten == bbs_name && previous == temp) {
    text += " Rename " + temp + " to " + bak_name + " to keep the backup.";
  } else if (previous == temp && rewritten == bak_name) {
    text += " Rename " + bak_name + " to " + bbs_name + " and " + temp + " to " + bak_name +
            " to finish, or " + temp + " to " + bbs_name + " to go back.";
  }
  return text;
}
