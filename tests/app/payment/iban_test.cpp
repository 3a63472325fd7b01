// Account numbers as a shop types them and as a bank app checks them.
#include "app/payment/iban.h"

#include <gtest/gtest.h>

namespace {

struct TIbanCase {
  const char* Typed;
  const char* Normalised;
  bool Valid;
  const char* ProblemPart;  // a word of the problem text when invalid
};

class IbanCheck : public ::testing::TestWithParam<TIbanCase> {};

TEST_P(IbanCheck, NormalisesAndChecks) {
  const TIbanCase& c = GetParam();
  const std::string iban = NormaliseIban(c.Typed);
  EXPECT_EQ(iban, c.Normalised);
  const std::string problem = IbanProblem(iban);
  if (c.Valid) {
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_NE(problem.find(c.ProblemPart), std::string::npos) << problem;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, IbanCheck,
    ::testing::Values(
        // The account of the Czech QR payment format's own examples.
        TIbanCase{"CZ5855000000001265098001", "CZ5855000000001265098001", true, ""},
        // Typed in groups of four, lower case.
        TIbanCase{"cz58 5500 0000 0012 6509 8001", "CZ5855000000001265098001", true, ""},
        // The European payment council's example code.
        TIbanCase{"BE72000000001616", "BE72000000001616", true, ""},
        TIbanCase{"DE89 3704 0044 0532 0130 00", "DE89370400440532013000", true, ""},
        TIbanCase{"GB82WEST12345698765432", "GB82WEST12345698765432", true, ""},
        TIbanCase{"SK3112000000198742637541", "SK3112000000198742637541", true, ""},
        TIbanCase{"NO9386011117947", "NO9386011117947", true, ""},
        // One digit mistyped, two digits swapped.
        TIbanCase{"CZ5855000000001265098002", "CZ5855000000001265098002", false, "check digits"},
        TIbanCase{"CZ5855000000001265089001", "CZ5855000000001265089001", false, "check digits"},
        // Length of the country.
        TIbanCase{"CZ58550000000012650980011", "CZ58550000000012650980011", false, "24"},
        TIbanCase{"CZ585500000000126509800", "CZ585500000000126509800", false, "24"},
        TIbanCase{"XX5855000000001265098001", "XX5855000000001265098001", false, "country"},
        TIbanCase{"5855000000001265098001", "5855000000001265098001", false, "country"},
        TIbanCase{"CZAB55000000001265098001", "CZAB55000000001265098001", false, "check digits"},
        TIbanCase{"CZ58-5500-0000-0012-6509-8001", "CZ58-5500-0000-0012-6509-8001", false,
                  "letters and digits"},
        TIbanCase{"", "", false, "no account"}));

TEST(IbanMask, ShowsOnlyTheLastFour) {
  EXPECT_EQ(MaskedIban("CZ5855000000001265098001"), "•••• •••• •••• •••• •••• 8001");
  EXPECT_EQ(MaskedIban("NO9386011117947"), "•••• •••• •••7 947");
  EXPECT_EQ(MaskedIban(""), "");
  EXPECT_EQ(IbanLastFour("CZ5855000000001265098001"), "8001");
  EXPECT_EQ(IbanLastFour("AB"), "AB");
}

}  // namespace
