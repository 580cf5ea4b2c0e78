// The rename that puts a rewritten user file under a BBS name, or a BBS
// file under MAINT.TMP: it must never replace what stands under the new
// name, or a sysop's only copy of a user file could vanish in the swap.
// Linux refuses the replacement itself where the file system knows how; a
// DOS-formatted disk (FAT) does not, and there the name is seen to be free
// first, then the file is renamed in one step. No hard link is ever made: a
// run cut between a link and an unlink would leave one file under two names,
// and FAT has no hard links to make.
#pragma once

/// Renames `from` to `to` unless `to` names anything at all (a file, a
/// directory, a link, even a dangling one) or `from` names nothing; then
/// it fails and changes nothing. With `flag_supported`, the kernel is asked
/// to refuse the replacement itself, and the check-then-rename is used only
/// when the file system refuses that request; without it, the check-then-
/// rename is used at once. On failure `*error` holds the errno: EEXIST when
/// `to` is taken.
bool rename_without_replacing(const char* from, const char* to, bool flag_supported, int* error);

/// The same, `from` and `to` each a name in the directory of its handle
/// (`from_dir`, `to_dir`; AT_FDCWD for the current one).
bool rename_without_replacing_at(int from_dir, const char* from, int to_dir, const char* to,
                                 bool flag_supported, int* error);
