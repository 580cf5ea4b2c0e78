// The retries of a failure that passes: how many, how long, and when not.
#include "platform/transient_retry.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr int HELD = 32;  // a failure that passes (a sharing violation)
constexpr int GONE = 2;   // one that does not (no such file)

struct Trial {
  explicit Trial(std::vector<int> given) : codes(std::move(given)) {}

  std::vector<int> codes;  // what the attempts give, in order; 0 once it is through
  int calls = 0;
  std::vector<int> pauses;

  int run(const RetryPolicy& policy = {}) {
    return retry_transient(
        [&] { return codes[static_cast<std::size_t>(calls++)]; },
        [](int code) { return code == HELD; }, [&](int ms) { pauses.push_back(ms); }, policy);
  }
};

}  // namespace

TEST(TransientRetry, RidesOverAFileHeldForAMomentWithGrowingPauses) {
  Trial trial({HELD, HELD, HELD, 0});
  EXPECT_EQ(trial.run(), 0);
  EXPECT_EQ(trial.calls, 4);
  EXPECT_EQ(trial.pauses, (std::vector<int>{25, 50, 75}));
}

TEST(TransientRetry, AFailureThatDoesNotPassIsReportedAtOnce) {
  Trial trial({HELD, GONE, 0});
  EXPECT_EQ(trial.run(), GONE);
  EXPECT_EQ(trial.calls, 2);
  EXPECT_EQ(trial.pauses, (std::vector<int>{25}));
}

TEST(TransientRetry, AFileHeldForGoodIsGivenUpOnWithNoPauseAfterTheLastTry) {
  Trial trial(std::vector<int>(10, HELD));
  EXPECT_EQ(trial.run(), HELD);
  EXPECT_EQ(trial.calls, 10);
  ASSERT_EQ(trial.pauses.size(), 9u);
  EXPECT_EQ(trial.pauses.back(), 225);
  int waited = 0;
  for (int ms : trial.pauses) waited += ms;
  EXPECT_EQ(waited, 1125);  // about a second, then the failure stands

  Trial once({HELD});
  EXPECT_EQ(once.run(RetryPolicy{1, 25}), HELD);
  EXPECT_TRUE(once.pauses.empty());
}
