#pragma once
// Runs tavro-send in process, as its main would, capturing what it prints.
#include <sstream>
#include <string>
#include <vector>

#include "send_run.h"

inline int RunSendLine(std::vector<std::string> args, std::string* out = nullptr,
                       std::string* err = nullptr) {
  args.insert(args.begin(), "tavro-send");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream o, e;
  int rc = RunSendArgs(static_cast<int>(argv.size()), argv.data(), o, e);
  if (out) *out = o.str();
  if (err) *err = e.str();
  return rc;
}
