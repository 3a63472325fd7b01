/*
 * Tests TEnumSet. Each enum member is the bit at its underlying value, so cLast = 31 is the top
 * bit of the 32-bit mask. Union, Exclude, FromBits, Has and Clear are checked against those bits,
 * and one static_assert shows the set works in constant expressions.
 */
#include "infra/enum_set.h"

#include <gtest/gtest.h>

namespace {

enum class TColour { cRed, cGreen, cBlue, cLast = 31 };
using TColours = TEnumSet<TColour>;

// Expected bits follow the underlying values: cGreen and cBlue give 2 + 4 = 6, and red or blue
// gives 1 + 4 = 5.
TEST(EnumSet, MembersBitsAndOperations) {
  struct Case {
    TColours set;
    uint32_t bits;
  } cases[] = {
      {{}, 0u},
      {{TColour::cRed}, 1u},
      {{TColour::cGreen, TColour::cBlue}, 6u},
      {{TColour::cLast}, 0x80000000u},
      {TColours{TColour::cRed} | TColours{TColour::cBlue}, 5u},
      {TColours{TColour::cRed, TColour::cGreen}.Exclude(TColour::cRed), 2u},
  };
  // Each case checks the raw bits, emptiness, equality with a set rebuilt by FromBits, and the
  // cGreen bit (value 2) through Has.
  for (const auto& c : cases) {
    EXPECT_EQ(c.set.Bits(), c.bits);
    EXPECT_EQ(c.set.Empty(), c.bits == 0);
    EXPECT_EQ(c.set, TColours::FromBits(c.bits));
    EXPECT_EQ(c.set.Has(TColour::cGreen), (c.bits & 2u) != 0);
  }
  TColours s{TColour::cBlue, TColour::cLast};
  s.Clear();
  EXPECT_TRUE(s.Empty());
  static_assert(TColours{TColour::cBlue}.Has(TColour::cBlue));  // usable at compile time
}

}  // namespace
