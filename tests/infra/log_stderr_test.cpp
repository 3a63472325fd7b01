/*
 * Checks that error-level log lines and logged exceptions are copied to a stream, and nothing else
 * is. EchoLogErrorsToStderr hooks a TLogRQBase to a temporary file, and ReadBack then reads that
 * file back. Each copied line starts with the program name and is flattened to one line.
 * WriteStderrLine is also checked on its own for turning an embedded newline into a space.
 */
#include "infra/log/log_stderr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "infra/log/log_data.h"
#include "infra/log/log_rq.h"

namespace {

std::string ReadBack(FILE* f) {
  // Flush before rewinding, so any buffered output from the logger is in the file when it is read.
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

TEST(LogStderr, ErrorLinesAndExceptionsReachStderrInformationDoesNot) {
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TLogRQBase log;
  log.SetLogInitInitialized(true);
  EchoLogErrorsToStderr(log, "TavroDisplay", out);

  log.Log(nullptr, 0, "plain message");
  log.Log(nullptr, 1, "information");
  // The CR and the LF each become a space, so the expected text has two spaces between the words.
  log.Log(nullptr, 105, "disk\r\nfull");
  log.LogException(std::runtime_error("boom"), "SaveSettings", 0);
  std::string text = ReadBack(out);
  std::fclose(out);

  EXPECT_EQ(text.find("plain message"), std::string::npos) << text;
  EXPECT_EQ(text.find("information"), std::string::npos) << text;
  EXPECT_NE(text.find("TavroDisplay: Error:"), std::string::npos) << text;
  EXPECT_NE(text.find("disk  full"), std::string::npos) << text;  // one line per message
  // There are two newlines: one ends the line for code 105 and one ends the exception line. Codes
  // 0 and 1 wrote nothing.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find("TavroDisplay: SaveSettings "), std::string::npos) << text;
  EXPECT_NE(text.find("boom\n"), std::string::npos) << text;
}

TEST(LogStderr, MessageTextsAreOneLine) {
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  WriteStderrLine("TavroDisplay", "Nelze aktivovat\nserver", out);
  EXPECT_EQ(ReadBack(out), "TavroDisplay: Nelze aktivovat server\n");
  std::fclose(out);
}

}  // namespace
