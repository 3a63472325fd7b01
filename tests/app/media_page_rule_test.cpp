#include "app/media/media_page_rule.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaPageRule, StepForEveryState) {
  constexpr auto kNone = TMediaStep::msNone, kShow = TMediaStep::msShow, kHide = TMediaStep::msHide;
  struct Case {
    bool covered;
    std::string_view items;
    TTriggerState last;
    TMediaStep want;
  } cases[] = {
      // Design mode or settings page: hidden on every tick, whatever was shown.
      {true, "", tsTrue, kHide},
      {true, "", tsFalse, kHide},
      {true, "1x Čaj", tsNotSet, kHide},
      // No items (blanks and control characters count as none): shown once.
      {false, "", tsNotSet, kShow},
      {false, " \r\n\t", tsFalse, kShow},
      {false, "", tsTrue, kNone},
      // Items: hidden once.
      {false, "1x Čaj", tsNotSet, kHide},
      {false, "\r\nx", tsTrue, kHide},
      {false, "x", tsFalse, kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MediaPageStep(c.covered, c.items, c.last), c.want)
        << c.covered << " \"" << c.items << "\" " << int(c.last);
}

}  // namespace
