// A flood of display lines: the first of each second are logged, then one summary line and
// the last text once the second is over.
#include "infra/log/log_flood_limiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

TEST(LogFloodLimiter, FirstLinesOfASecondThenSummaryAndLastLine) {
  TLogFloodLimiter lim("D: ", 3);
  TLines logged;
  auto add = [&](const TLines& l) { logged.insert(logged.end(), l.begin(), l.end()); };
  for (int i = 0; i < 10; ++i) add(lim.Offer("D: " + std::to_string(i), 100 + i));
  EXPECT_EQ(logged, (TLines{"D: 0", "D: 1", "D: 2"}));
  add(lim.Flush(1099));  // the second (from 100 ms) is not over yet
  EXPECT_EQ(logged.size(), 3u);
  add(lim.Flush(1100));
  ASSERT_EQ(logged.size(), 5u);
  EXPECT_EQ(logged[3], "D: (7 more lines within one second not logged; the last one follows)");
  EXPECT_EQ(logged[4], "D: 9");
  add(lim.Flush(5000));  // nothing more is due
  EXPECT_EQ(logged.size(), 5u);
}

TEST(LogFloodLimiter, ANewSecondWritesTheSummaryBeforeItsFirstLine) {
  struct TCase {
    const char* name;
    std::vector<int64_t> ticks;
    TLines want;
  };
  const TCase cases[] = {
      {"under the limit", {0, 10, 2000}, {"a0", "a1", "a2"}},
      {"one held back",
       {0, 1, 2, 1000},
       {"a0", "a1",
        "(1 more line within one second not logged; "
        "the last one follows)",
        "a2", "a3"}},
      {"clock went back",
       {5000, 5001, 5002, 10},
       {"a0", "a1",
        "(1 more line within one second "
        "not logged; the last one follows)",
        "a2", "a3"}},
  };
  for (const auto& c : cases) {
    TLogFloodLimiter lim("", 2);
    TLines logged;
    for (size_t i = 0; i < c.ticks.size(); ++i) {
      auto l = lim.Offer("a" + std::to_string(i), c.ticks[i]);
      logged.insert(logged.end(), l.begin(), l.end());
    }
    EXPECT_EQ(logged, c.want) << c.name;
  }
}

}  // namespace
