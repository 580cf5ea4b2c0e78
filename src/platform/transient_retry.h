// Short retries for a failure that passes. On Windows a file that another
// program has open for a moment (a virus scanner looking at a file just
// written, the search indexer, the emulator reading its drive) cannot be
// opened, renamed or deleted until it lets go: the call fails with a sharing
// violation or access denied. Trying again a few times, with a growing
// pause, rides over such a moment; a failure that persists is reported as
// it stands. Nothing here knows the system: the caller says which failures
// pass and how to wait.
#pragma once

#include <functional>

struct RetryPolicy {
  int attempts = 10;       // tries in all, the first included
  int first_pause_ms = 25;  // the pause after the first failure; the n-th is n times it
};

/// Calls `attempt` until it gives 0 (success), gives a failure code for
/// which `passes` is false, or has been called `policy.attempts` times.
/// Between two tries `pause` is called with the milliseconds to wait:
/// first_pause_ms, then twice it, and so on; never after the last try.
/// Returns the last code `attempt` gave (0 on success).
int retry_transient(const std::function<int()>& attempt, const std::function<bool(int)>& passes,
                    const std::function<void(int)>& pause, const RetryPolicy& policy = {});
