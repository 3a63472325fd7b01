#pragma once
// "tavro-send pole": the bytes a cash register sends a two-line pole display (CD5220 or
// Epson-compatible command set), over a serial port, TCP or UDP.
#include <iosfwd>
#include <string>
#include <vector>

#include "send_options.h"
#include "tool_args.h"

// The register's bytes for two lines: initialise, clear and write each line, in the set's
// commands. Lines are cut to the display's 20 characters and encoded in `codePage`
// ("windows-1250", "cp437", "cp852").
std::string BuildPolePayload(TSendPoleSet set, const std::vector<std::string>& lines,
                             const std::string& codePage);

// Applies the options of "pole" (after the command name) to `o`; raises ESendUsage.
void ApplyPoleOptions(const TToolArgs& s, TSendOptions& o);

// Sends the payload; raises ESendNetwork when the port or host cannot be reached.
int RunPole(const TSendOptions& o, std::ostream& out);
