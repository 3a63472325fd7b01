#pragma once
// Runs one parsed tavro-send command and returns the exit code: 0 sent or answered, 1 no
// answer, refused, network or TLS failure, 2 bad usage.
#include <iosfwd>

#include "send_options.h"

inline constexpr int kSendExitOk = 0;
inline constexpr int kSendExitFailed = 1;
inline constexpr int kSendExitUsage = 2;

int RunSend(const TSendOptions& options, std::ostream& out, std::ostream& err);

// Parses and runs; usage errors are reported on err with exit code 2.
int RunSendArgs(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
