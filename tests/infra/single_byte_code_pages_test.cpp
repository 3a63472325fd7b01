/*
 * Checks the single-byte code page tables against the system's iconv command. Bytes 0x20 to 0xFF
 * are converted to UTF-8 both by SingleByteToUtf8 and by iconv, and the two results must match.
 * Utf8ToSingleByte must then give back the same bytes. The parameterized suite runs this for CP437
 * and CP852. Further tests cover Czech letters in each page, the '?' used for a letter a page
 * lacks, and lookup by name.
 */
#include "infra/text/single_byte_code_pages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/test_support.h"
#include "infra/text/code_page.h"

namespace {

// Every byte 0x20..0xFF through iconv, as UTF-8.
std::string IconvToUtf8(const std::string& charset, const std::string& bytes) {
  auto file = std::filesystem::temp_directory_path() /
              ("tavro_cp_" + charset + "_" + std::to_string(::getpid()) + ".bin");
  // The temporary ofstream flushes and closes at the end of this statement, before iconv reads the
  // file.
  std::ofstream(file, std::ios::binary) << bytes;
  int rc = -1;
  std::string out =
      testsupport::RunCommand("iconv -f " + charset + " -t UTF-8 " + file.string(), &rc);
  std::filesystem::remove(file);
  // rc is iconv's exit status, which must be 0 for the charset and bytes given.
  EXPECT_EQ(rc, 0) << charset;
  return out;
}

std::string PrintableBytes() {
  std::string all;
  // Control bytes below 0x20 are left out of the comparison.
  for (int b = 0x20; b < 0x100; ++b) all += static_cast<char>(b);
  return all;
}

struct TPageCase {
  TSingleByteCodePage page;
  const char* iconvName;
};

class SingleByteCodePages : public ::testing::TestWithParam<TPageCase> {};

TEST_P(SingleByteCodePages, MatchIconvAndRoundTrip) {
  const std::string all = PrintableBytes();
  const std::string utf8 = SingleByteToUtf8(GetParam().page, all);
  EXPECT_EQ(utf8, IconvToUtf8(GetParam().iconvName, all));
  // The round trip holds only if no two bytes map to the same character.
  EXPECT_EQ(Utf8ToSingleByte(GetParam().page, utf8), all);
}

// The name generator uses the iconv name, so the cases appear as
// Dos/SingleByteCodePages.MatchIconvAndRoundTrip/CP437 and /CP852.
INSTANTIATE_TEST_SUITE_P(Dos, SingleByteCodePages,
                         ::testing::Values(TPageCase{sbcpCp437, "CP437"},
                                           TPageCase{sbcpCp852, "CP852"}),
                         [](const auto& info) { return std::string(info.param.iconvName); });

TEST(SingleByteCodePage, CzechLettersInEachPage) {
  // "Čáp" in CP852: Č = 0xAC, á = 0xA0; CP437 lacks Č.
  EXPECT_EQ(SingleByteToUtf8(sbcpCp852, "\xAC\xA0p"), "Čáp");
  EXPECT_EQ(Utf8ToSingleByte(sbcpCp852, "Čáp"), "\xAC\xA0p");
  EXPECT_EQ(Utf8ToSingleByte(sbcpCp437, "Čáp"), "?\xA0p");
  EXPECT_EQ(SingleByteToUtf8(sbcpWindows1250, "\xC8"), "Č");
  EXPECT_EQ(Utf8ToSingleByte(sbcpWindows1250, "Č"), "\xC8");
}

TEST(SingleByteCodePage, Names) {
  EXPECT_EQ(SingleByteCodePageFromName("CP852"), sbcpCp852);
  EXPECT_EQ(SingleByteCodePageFromName("437"), sbcpCp437);
  EXPECT_EQ(SingleByteCodePageFromName("Windows-1250"), sbcpWindows1250);
  // Multi-byte and empty names give no value.
  EXPECT_EQ(SingleByteCodePageFromName("utf-8"), std::nullopt);
  EXPECT_EQ(SingleByteCodePageFromName(""), std::nullopt);
  // Each page's own name must lead back to that page.
  for (auto p : {sbcpWindows1250, sbcpCp437, sbcpCp852})
    EXPECT_EQ(SingleByteCodePageFromName(SingleByteCodePageName(p)), p);
}

}  // namespace
