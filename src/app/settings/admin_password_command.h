#pragma once
// TavroDisplay --set-admin-password FILE: the admin password's hash into the settings file.
#include <istream>
#include <optional>
#include <string>
#include <string_view>

class TCmdLineRQ;

// True for -set-admin-password and --set-admin-password, alone or with =FILE.
bool IsAdminPasswordOption(std::string_view part);
// The FILE of --set-admin-password FILE (also --set-admin-password=FILE); an empty text when
// the option is given without one; nothing when the option is not given.
std::optional<std::string> AdminPasswordSource(const TCmdLineRQ& cmd);

// The first line of `source` (a file; "-" = standard input: the terminal, asked twice without
// echo, or the first line piped in), checked, hashed and written as [Admin] PasswordHash= into
// `settingsFile` (other lines, comments and sections kept; a new file is made 0600). Returns the
// exit code (0 done, 1 cannot read or write, 2 unusable password or no FILE) and the message
// for the user; the password itself is never part of it.
int SetAdminPasswordCommand(const std::string& source, const std::string& settingsFile,
                            std::istream& standardInput, bool standardInputIsTerminal,
                            std::string& message);
