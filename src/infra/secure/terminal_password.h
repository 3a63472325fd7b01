#pragma once
// Reading a password typed at the terminal without showing it.
#include <optional>
#include <string>

// Asks `prompt` on the controlling terminal (/dev/tty) and reads one line with echo off; the
// terminal's settings come back afterwards, also when reading fails. Nothing when there is no
// terminal or the input ended.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt);
