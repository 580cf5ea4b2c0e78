// The short retries of a call another program made fail for a moment.
#include "platform/transient_retry.h"

int retry_transient(const std::function<int()>& attempt, const std::function<bool(int)>& passes,
                    const std::function<void(int)>& pause, const RetryPolicy& policy) {
  int code = 0;
  for (int tried = 1;; ++tried) {
    code = attempt();
    if (code == 0 || !passes(code) || tried >= policy.attempts) return code;
    pause(policy.first_pause_ms * tried);
  }
}
