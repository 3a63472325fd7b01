#pragma once
// The admin password of the display's remote administration. Only a salted scrypt hash is
// stored, with its parameters, so that a copied settings file does not give the password away
// and stronger parameters can come later without breaking stored hashes:
//   scrypt$ln=15$r=8$p=1$<salt, Base64>$<hash, Base64>
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kAdminPasswordMinChars = 10;

// Why `password` cannot be the admin password, "" when it can: at least 10 characters (UTF-8
// code points), valid UTF-8, no control characters (it is typed or read as one line).
std::string AdminPasswordProblem(std::string_view password);
// A new hash with a fresh random salt. Raises std::runtime_error when the random source or
// scrypt fails.
std::string HashAdminPassword(std::string_view password);
// True when `password` matches `stored`. False for a wrong password and for anything that is
// not a hash this program writes (empty, damaged, parameters out of bounds): a hand-edited
// value never costs more than the bounded parameters allow.
bool VerifyAdminPassword(std::string_view password, std::string_view stored);
// True when `stored` has the form of a hash this program writes (no password check).
bool IsAdminPasswordHash(std::string_view stored);
