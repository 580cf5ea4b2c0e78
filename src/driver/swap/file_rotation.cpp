// One pair's three renames through MAINT.TMP, their undoing, and the report
// of a rotation that failed part way; the three pairs are user_file_swap's.
#include "driver/swap/file_rotation.h"

RotationResult rotate_file(Platform& platform, const std::string& bbs_name,
                           const std::string& bak_name, const std::string& temp) {
  RotationResult result;
  // No result is checked between the renames, because a taken target makes a rename fail. If the
  // first fails with both files in place, the second finds X.BBS taken and the third finds X.BAK
  // taken, so the pair stays as it was.
  result.renamed[0] = platform.rename_noreplace(bbs_name, temp, &result.errors[0]);
  result.renamed[1] = platform.rename_noreplace(bak_name, bbs_name, &result.errors[1]);
  result.renamed[2] = platform.rename_noreplace(temp, bak_name, &result.errors[2]);
  return result;
}

UndoResult undo_rotation(Platform& platform, const std::string& bbs_name,
                         const std::string& bak_name, const RotationResult& done,
                         const std::string& temp) {
  const std::string from[3] = {bbs_name, bak_name, temp};
  const std::string to[3] = {temp, bbs_name, bak_name};
  UndoResult undo;
  // The last rename is reversed first, since each reversal needs the name that the later one
  // frees. With the first two made, X.BBS goes back to X.BAK, and only then can MAINT.TMP become
  // X.BBS.
  for (int i = 2; i >= 0; --i) {
    if (!done.renamed[i]) continue;
    std::string error;
    if (!platform.rename_noreplace(to[i], from[i], &error)) {
      undo.error = "rename " + to[i] + " to " + from[i] + " failed (" + error + ")";
      break;
    }
    undo.undone[i] = true;
  }
  return undo;
}

std::string describe_failed_rotation(const std::string& bbs_name, const std::string& bak_name,
                                     const RotationResult& result, const UndoResult& undo,
                                     const std::string& temp) {
  const std::string from[3] = {bbs_name, bak_name, temp};
  const std::string to[3] = {temp, bbs_name, bak_name};

  // Follow both versions through the renames that went through and were
  // not undone.
  auto in_effect = [&](int i) { return result.renamed[i] && !undo.undone[i]; };
  std::string previous = bbs_name;
  std::string rewritten = bak_name;
  if (in_effect(0)) previous = temp;
  if (in_effect(1)) rewritten = bbs_name;
  // The third rename counts for the previous version only if that version was in MAINT.TMP;
  // otherwise it moved a leftover file.
  if (in_effect(2) && previous == temp) previous = bak_name;

  std::string text = "\nUnable to swap " + bbs_name + " and " + bak_name + ":";
  for (int i = 0; i < 3; ++i)
    if (!result.renamed[i])
      text += " rename " + from[i] + " to " + to[i] + " failed (" + result.errors[i] + ");";
  if (!undo.error.empty()) text += " putting it back, " + undo.error + ";";
  // Each part ends in a colon or semicolon, so the last one becomes the full stop.
  text.back() = '.';
  text += "\nThe BBS's previous " + bbs_name + " is now " + previous + ", the rewritten one " +
          rewritten + ".";
  if (previous == bbs_name && rewritten == bak_name) {
    // Both versions at their starting names can mean two things; a reversed rename tells them
    // apart.
    text += undo.any() ? " It is put back as it was." : " Nothing changed for this file.";
  } else if (previous == bak_name && rewritten == bbs_name) {
    text += " This file is swapped.";
  } else if (rewritten == bbs_name && previous == temp) {
    text += " Rename " + temp + " to " + bak_name + " to keep the backup.";
  } else if (previous == temp && rewritten == bak_name) {
    text += " Rename " + bak_name + " to " + bbs_name + " and " + temp + " to " + bak_name +
            " to finish, or " + temp + " to " + bbs_name + " to go back.";
  }
  return text;
}
