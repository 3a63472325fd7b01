// The admin password hash: what is stored verifies only the right password, damaged or
// foreign stored texts verify nothing, and weak passwords are refused before hashing.
#include "infra/secure/admin_password.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AdminPassword, HashVerifiesOnlyItsPasswordAndIsSaltedEachTime) {
  const std::string password = "Pokladna-7 výloha";
  const std::string stored = HashAdminPassword(password);
  EXPECT_EQ(stored.rfind("scrypt$ln=15$r=8$p=1$", 0), 0u) << stored;
  EXPECT_TRUE(IsAdminPasswordHash(stored));
  EXPECT_TRUE(VerifyAdminPassword(password, stored));
  for (const std::string wrong :
       {"Pokladna-7 vyloha", "pokladna-7 výloha", "Pokladna-7 výloh", "Pokladna-7 výloha ", ""})
    EXPECT_FALSE(VerifyAdminPassword(wrong, stored)) << wrong;
  // A fresh salt: the same password never gives the same stored text.
  EXPECT_NE(HashAdminPassword(password), stored);
}

TEST(AdminPassword, DamagedOrForeignStoredTextsVerifyNothing) {
  const std::string password = "0123456789";
  const std::string good = HashAdminPassword(password);
  const size_t hashAt = good.rfind('$') + 1;
  std::string flipped = good;
  flipped[hashAt] = flipped[hashAt] == 'A' ? 'B' : 'A';
  std::string otherCost = good;
  otherCost.replace(otherCost.find("ln=15"), 5, "ln=14");  // the parameters are used
  const std::string saltAndHash = good.substr(good.find("$p=1$") + 5);
  struct TCase {
    const char* Why;
    std::string Stored;
    bool WellFormed = false;
  };
  const TCase cases[] = {
      {"empty", ""},
      {"hash byte changed", flipped, true},
      {"cost changed", otherCost, true},
      {"other scheme", "pbkdf2$ln=15$r=8$p=1$" + saltAndHash},
      {"scheme in capitals", "SCRYPT" + good.substr(6)},
      {"cost too high (4 GiB)", "scrypt$ln=20$r=32$p=1$" + saltAndHash},
      {"cost too low", "scrypt$ln=4$r=8$p=1$" + saltAndHash},
      {"parameters out of order", "scrypt$r=8$ln=15$p=1$" + saltAndHash},
      {"parameter not a number", "scrypt$ln=15x$r=8$p=1$" + saltAndHash},
      {"short salt", "scrypt$ln=15$r=8$p=1$AAAA$" + good.substr(hashAt)},
      {"hash missing", good.substr(0, hashAt)},
      {"extra part", good + "$AAAA"},
      {"plain password stored", password},
  };
  for (const TCase& c : cases) {
    EXPECT_FALSE(VerifyAdminPassword(password, c.Stored)) << c.Why;
    EXPECT_EQ(IsAdminPasswordHash(c.Stored), c.WellFormed) << c.Why;
  }
}

TEST(AdminPassword, WeakOrUnusablePasswordsAreRefused) {
  struct TCase {
    std::string Password;
    bool Accepted;
  };
  const TCase cases[] = {
      {"", false},
      {"123456789", false},                       // 9 characters
      {"0123456789", true},                       // 10
      {"ěščřžýáíé", false},                       // 9 characters in 18 bytes
      {"ěščřžýáíéů", true},                       // 10 characters
      {"correct horse battery", true},            // blanks are fine
      {"abcdefghij\tk", false},                   // control character
      {"abcdefghijk\n", false},                   // a line end is not part of it
      {std::string("abcdefghij\0k", 12), false},  // NUL
      {"abcdefghij\xff", false},                  // not UTF-8
      {"abcdefghi\xc3", false},                   // cut in a character
      {"abcdefghi\xc0\xaf", false},               // overlong form
  };
  for (const TCase& c : cases) {
    const std::string problem = AdminPasswordProblem(c.Password);
    EXPECT_EQ(problem.empty(), c.Accepted) << "[" << c.Password << "]: " << problem;
  }
  EXPECT_NE(AdminPasswordProblem("short").find("at least 10 characters"), std::string::npos);
}

}  // namespace
