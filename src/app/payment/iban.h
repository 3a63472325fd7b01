#pragma once
// International bank account numbers: the form a shop types (spaces, any case) and the
// checks a bank app makes before it accepts a payment code (country, length, mod-97).
#include <string>
#include <string_view>

// Blanks removed and letters upper-cased: the form a payment code carries.
std::string NormaliseIban(std::string_view typed);

// Empty when `iban` (normalised) is a valid account number, else why not (English, for the
// log and the start-up message).
std::string IbanProblem(std::string_view iban);

// The account as a person may see it on the customer's screen: every character but the last
// four replaced by '•', grouped by four ("•••• •••• … 8001"). Empty stays empty.
std::string MaskedIban(std::string_view iban);
// The last four characters (fewer when the text is shorter).
std::string IbanLastFour(std::string_view iban);
