/*
 * Tests TMemIniFileRQ, an in-memory ini that reads a file or a string buffer. It answers typed
 * reads with case-insensitive names and writes back on UpdateFile, on Flush or, with auto-save, on
 * release. The tests pin how edits keep the layout of hand-written files, which encoding is
 * detected and kept, and how undecodable bytes and failed writes are reported. They also check
 * that a failed write leaves both the old file and the in-memory changes in place. Raw bytes are
 * written, read and encoded through helpers, and each fixture test gets its own temporary folder.
 */
#include "infra/ini/ini_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <random>

#include "infra/text/code_page.h"
#include "ini_test_support.h"

namespace fs = std::filesystem;

namespace {

// A hand-edited file: lines before the first section, all comment forms, blanks around "=",
// blank lines inside sections and at the end, LF line ends.
const std::string kHandEdited =
    "; written by hand\n"
    "stray line before sections\n"
    "\n"
    "[Settings]\n"
    "# hash comment\n"
    "  ServerPort = 9110  \n"
    "// slash comment\n"
    "\n"
    "ServerMode=udp\n"
    "[Media]\n"
    "TitlePageUrl = http://example.invalid/a=b\n"
    "   \n";

class IniFileTest : public ::testing::Test {
 protected:
  testsupport::TTempDir fTmp;
  // fFile is built from fTmp, so fTmp must stay declared above it.
  std::string fFile = fTmp.File("TavroDisplay.ini");
};

TEST_F(IniFileTest, ChangingOneValueKeepsCommentsOrderAndNormalisesKeyLines) {
  WriteBytes(fFile, kHandEdited);
  {
    TMemIniFileRQ ini(fFile);
    EXPECT_EQ(ini.ReadInteger("Settings", "ServerPort", 0), 9110);
    // The URL value contains '=' itself; only the first '=' separates key from value.
    EXPECT_EQ(ini.ReadString("Media", "TitlePageUrl", ""), "http://example.invalid/a=b");
    ini.WriteInteger("Settings", "ServerPort", 9111);
    ini.UpdateFile();
  }
  // Every key line is rewritten as key=value, not just the changed one. Comment, stray and blank
  // lines keep their text, even the blank-only last line, and every line end becomes \r\n.
  EXPECT_EQ(ReadBytes(fFile),
            "; written by hand\r\n"
            "stray line before sections\r\n"
            "\r\n"
            "[Settings]\r\n"
            "# hash comment\r\n"
            "ServerPort=9111\r\n"
            "// slash comment\r\n"
            "\r\n"
            "ServerMode=udp\r\n"
            "[Media]\r\n"
            "TitlePageUrl=http://example.invalid/a=b\r\n"
            "   \r\n");
}

TEST_F(IniFileTest, NewKeyGoesBehindClosingBlankLineAndNewSectionAtTheEnd) {
  WriteBytes(fFile, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  TMemIniFileRQ ini(fFile);
  ini.WriteString("A", "z", "3");
  ini.WriteString("C", "w", "4");
  ini.UpdateFile();
  // A new key goes at the very end of its section, after the section's trailing blank line and
  // directly before the next header. A new section is appended at the end of the file.
  EXPECT_EQ(ReadBytes(fFile), "[A]\r\nx=1\r\n\r\nz=3\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n");
}

TEST_F(IniFileTest, RepeatedSectionMergesCommentsAndDropsItsKeys) {
  WriteBytes(fFile, "[Settings]\nA=1\n[Other]\nB=2\n[settings]\n; late comment\nA=9\nC=3\n");
  TMemIniFileRQ ini(fFile);
  // The second [settings] is folded into the first, and its keys A=9 and C=3 are dropped, so A
  // reads 1 and C does not exist.
  EXPECT_EQ(ini.ReadString("Settings", "A", ""), "1");
  EXPECT_FALSE(ini.ValueExists("Settings", "C"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Settings", "Other"}));
  // A plain write marks the ini modified even when the value is the same, so UpdateFile really
  // rewrites. The repeated section's comment then moves into the first section.
  ini.WriteString("Other", "B", "2");
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(fFile), "[Settings]\r\nA=1\r\n; late comment\r\n[Other]\r\nB=2\r\n");
}

TEST_F(IniFileTest, RepeatedKeyFirstOccurrenceIsReadAndChanged) {
  WriteBytes(fFile, "[S]\nk=first\nK=second\n");
  TMemIniFileRQ ini(fFile);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "first");
  ini.WriteString("S", "k", "changed");
  // The first match is changed in place; the second line keeps its own spelling and value.
  EXPECT_EQ(ini.GetText(), "[S]\r\nk=changed\r\nK=second\r\n");
  ini.DeleteKey("S", "K");  // removes the first; the second then becomes visible
  EXPECT_EQ(ini.ReadString("S", "k", ""), "second");
}

TEST_F(IniFileTest, SectionAndKeyNamesIgnoreCaseIncludingCzechLetters) {
  // Encoded as UTF-8 so the Czech letters reach the parser intact; case matching covers them, not
  // only ASCII.
  WriteBytes(fFile,
             EncodeIniText("[Settings]\nServerPort=1\n[Čísla]\nŽlutý=2\n", TIniEncoding::ieUtf8));
  TMemIniFileRQ ini(fFile);
  EXPECT_EQ(ini.ReadInteger("settings", "serverport", 0), 1);
  EXPECT_EQ(ini.ReadInteger("SETTINGS", "SERVERPORT", 0), 1);
  EXPECT_EQ(ini.ReadInteger("čísla", "žlutý", 0), 2);
  EXPECT_TRUE(ini.SectionExists("ČÍSLA"));
  // A write through another spelling updates the same entry.
  ini.WriteString("SETTINGS", "serverPORT", "5");
  // The entry keeps a single line and takes the spelling of the last write.
  EXPECT_EQ(ini.ReadSectionValues("Settings"), std::vector<std::string>{"serverPORT=5"});
}

TEST_F(IniFileTest, KeyWithoutValueIsFoundButReadsAsDefault) {
  WriteBytes(fFile, "[S]\nbare\nk=v\n");
  TMemIniFileRQ ini(fFile);
  // A line without '=' is a key with no value. ValueExists and ReadSection see it, but ReadString
  // returns the default until a write gives it a value.
  EXPECT_TRUE(ini.ValueExists("S", "bare"));
  EXPECT_EQ(ini.ReadString("S", "bare", "def"), "def");
  EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"bare", "k"}));
  ini.WriteString("S", "bare", "now");
  EXPECT_EQ(ini.ReadString("S", "bare", "def"), "now");
  EXPECT_EQ(ini.GetText(), "[S]\r\nbare=now\r\nk=v\r\n");
}

TEST_F(IniFileTest, ValueKeepsInnerTextButLosesBlanksAroundEquals) {
  WriteBytes(fFile, "[S]\n k1 =  a b  \nk2=\n");
  TMemIniFileRQ ini(fFile);
  EXPECT_EQ(ini.ReadString("S", "k1", ""), "a b");
  // k2= is present with an empty value, so the empty string beats the default, unlike the bare key
  // above.
  EXPECT_EQ(ini.ReadString("S", "k2", "def"), "");  // present but empty
}

TEST_F(IniFileTest, FirstSaveOfANewFileKeepsWriteOrderAndUsesCp1250WithoutBom) {
  {
    TMemIniFileRQ ini(fFile);
    ini.SetAutoSave(true);
    ini.WriteInteger("Settings", "ServerPort", 9110);
    ini.WriteString("Settings", "ServerMode", "udp");
    ini.WriteString("Settings", "SecuredHash", "");
    ini.WriteString("Media", "TitlePageUrl", "Čaj");
    // WriteFloat writes 129 without a decimal part.
    ini.WriteFloat("Settings", "DisplayHeight", 129);
    ini.WriteInteger("Forms\\TavroDspFrm", "Left", -5);
  }
  // Sections and keys appear in first-write order, and the empty value is kept as "SecuredHash=".
  // Without a BOM the file is Windows-1250, so Č is written as one code-page byte.
  EXPECT_EQ(ReadBytes(fFile),
            "[Settings]\r\nServerPort=9110\r\nServerMode=udp\r\nSecuredHash=\r\n"
            "DisplayHeight=129\r\n[Media]\r\nTitlePageUrl=\xC8"
            "aj\r\n[Forms\\TavroDspFrm]\r\nLeft=-5\r\n");
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndReleaseWithoutChangeWritesNothing) {
  {
    TMemIniFileRQ ini(fFile);
    ini.SetAutoSave(true);
    EXPECT_EQ(ini.ReadInteger("Settings", "ServerPort", 9110), 9110);
    EXPECT_FALSE(ini.Modified());
  }
  // Reading a missing file does not create it. With auto-save, release writes only when Modified()
  // is true.
  EXPECT_FALSE(fs::exists(fFile));
}

// Colour writes that change nothing leave the file alone; plain writes always mark it.
TEST_F(IniFileTest, UnchangedColourDoesNotRewriteButUnchangedStringDoes) {
  WriteBytes(fFile, "[Settings]\nDisplayFillColor = #FFA500FF\nName=x\n");
  {
    TMemIniFileRQ ini(fFile);
    ini.SetAutoSave(true);
    // 0xFFFFA500 is written as #FFA500FF, with alpha moved from the top byte to the end. The
    // stored text already equals this, so nothing is marked modified.
    WriteIniColor(ini, "Settings", "DisplayFillColor", 0xFFFFA500);
    EXPECT_FALSE(ini.Modified());
  }
  // The untouched file keeps its LF line ends and the blanks around '='.
  EXPECT_EQ(ReadBytes(fFile), "[Settings]\nDisplayFillColor = #FFA500FF\nName=x\n");
  {
    TMemIniFileRQ ini(fFile);
    ini.SetAutoSave(true);
    ini.WriteString("Settings", "Name", "x");
    EXPECT_TRUE(ini.Modified());
  }
  // Once rewritten, the whole file is normalised, including the unchanged colour line.
  EXPECT_EQ(ReadBytes(fFile), "[Settings]\r\nDisplayFillColor=#FFA500FF\r\nName=x\r\n");
}

TEST_F(IniFileTest, ColourHelpers) {
  WriteBytes(fFile, "[S]\nred=red\nbad=#F00\nempty=\n");
  TMemIniFileRQ ini(fFile);
  // A colour name is accepted. "#F00", an empty value and a missing key all give the default.
  EXPECT_EQ(ReadIniColor(ini, "S", "red", 1), 0xFFFF0000u);
  EXPECT_EQ(ReadIniColor(ini, "S", "bad", 1), 1u);
  EXPECT_EQ(ReadIniColor(ini, "S", "empty", 1), 1u);
  EXPECT_EQ(ReadIniColor(ini, "S", "missing", 7), 7u);
  WriteIniColor(ini, "S", "red", 0xFFFF0000);  // "red" differs as text: rewritten
  EXPECT_EQ(ini.ReadString("S", "red", ""), "#FF0000FF");
  WriteIniColor(ini, "S", "new", 0x80112233);
  // 0x80112233 becomes #11223380, the same order with alpha last.
  EXPECT_EQ(ini.ReadString("S", "new", ""), "#11223380");
}

TEST_F(IniFileTest, TypedReadsFromTheFile) {
  WriteBytes(fFile,
             "[S]\nint= 12 \nhex=0x1A\nbad=12abc\nfloat=152.5\ncomma=152,5\n"
             "b1=Ano\nb2=2\nb3=\n");
  TMemIniFileRQ ini(fFile);
  // ReadInteger trims blanks and accepts 0x hex, but rejects trailing junk and returns the
  // default.
  EXPECT_EQ(ini.ReadInteger("S", "int", -1), 12);
  EXPECT_EQ(ini.ReadInteger("S", "hex", -1), 26);
  EXPECT_EQ(ini.ReadInteger("S", "bad", -1), -1);
  EXPECT_EQ(ini.ReadInt64("S", "hex", -1), 26);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "float", 0), 152.5);
  // ReadFloat expects '.' as the decimal point; "152,5" gives the default.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "comma", -1), -1);
  EXPECT_TRUE(ReadIniBool(ini, "S", "b1", false));
  // A non-zero number reads as true here, as does "Ano" above.
  EXPECT_TRUE(ReadIniBool(ini, "S", "b2", true));
  EXPECT_FALSE(ReadIniBool(ini, "S", "b3", false));
  // ReadBool is the integer form used by window placement.
  EXPECT_TRUE(ini.ReadBool("S", "int", false));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
  EXPECT_FALSE(ini.ReadBool("S", "b1", false));  // "Ano" is no integer
}

TEST_F(IniFileTest, ModifiedFlagOfDeleteAndErase) {
  WriteBytes(fFile, "[A]\nk=1\n[B]\n");
  TMemIniFileRQ ini(fFile);
  // Deleting a missing key or erasing a missing section does not mark the ini modified.
  ini.DeleteKey("A", "nope");
  ini.EraseSection("nope");
  EXPECT_FALSE(ini.Modified());
  // The section is erased even though it is named in another case.
  ini.EraseSection("a");
  EXPECT_TRUE(ini.Modified());
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_TRUE(ini.SectionExists("B"));
  ini.WriteString("B", "x", "1");  // section index still right after the erase
  EXPECT_EQ(ini.GetText(), "[B]\r\nx=1\r\n");
}

TEST_F(IniFileTest, SubSections) {
  WriteBytes(fFile, "[Forms]\n[Forms\\Main]\n[Forms\\Main\\Deep]\n[forms\\Other]\n[Formsx]\n");
  TMemIniFileRQ ini(fFile);
  // With a parent, ReadSections lists every descendant and matches the parent regardless of case,
  // but only up to a backslash. Both [Formsx] and [Forms] itself are left out.
  EXPECT_EQ(ini.ReadSections("Forms"),
            (std::vector<std::string>{"Forms\\Main", "Forms\\Main\\Deep", "forms\\Other"}));
  // The parent prefix is removed. By default only direct children are listed; true adds deeper
  // ones such as "Main\Deep".
  EXPECT_EQ(ini.ReadSubSections("Forms"), (std::vector<std::string>{"Main", "Other"}));
  EXPECT_EQ(ini.ReadSubSections("Forms", true),
            (std::vector<std::string>{"Main", "Main\\Deep", "Other"}));
}

class HookedIni : public TMemIniFileRQ {
 public:
  using TMemIniFileRQ::TMemIniFileRQ;

 protected:
  // Returns every value read through ReadString with brackets around it, defaults included, so the
  // test can see when the hook runs.
  std::string DoValueHook(std::string_view, std::string_view, std::string value) const override {
    return "<" + value + ">";
  }
};

TEST_F(IniFileTest, AlternativeSubsectionsAndValueHook) {
  WriteBytes(fFile, "[S]\nk=base\nn=7\n[S\\alt2]\nk=two\n[S\\alt1]\nother=1\n");
  TMemIniFileRQ ini(fFile);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "base");
  ini.IniAlternativeSubsection1 = "alt1";
  ini.IniAlternativeSubsection2 = "alt2";
  // k comes from S\alt2 because S\alt1 has no k. n is in neither alternative and falls back to
  // plain S.
  EXPECT_EQ(ini.ReadString("S", "k", ""), "two");
  EXPECT_EQ(ini.ReadInteger("S", "n", 0), 7);

  HookedIni hooked(fFile);
  EXPECT_EQ(hooked.ReadString("S", "k", "d"), "<base>");
  EXPECT_EQ(hooked.ReadString("S", "missing", "d"), "<d>");
}

TEST_F(IniFileTest, MemoryStreamIsReadAndReplaced) {
  // The buffer starts with a UTF-8 BOM and has a line longer than anything written later.
  std::string buffer = "\xEF\xBB\xBF[S]\r\nk=1\r\nlonger tail that must disappear=1\r\n";
  TMemIniFileRQ ini(&buffer);
  EXPECT_EQ(ini.Encoding(), TIniEncoding::ieUtf8);
  ini.EraseSection("S");
  ini.WriteString("T", "k", "2");
  ini.UpdateFile();
  // UpdateFile replaces the whole buffer, so no tail of the longer old text remains, and the BOM
  // is written back.
  EXPECT_EQ(buffer, "\xEF\xBB\xBF[T]\r\nk=2\r\n");
  // A buffer-backed ini has no file name.
  EXPECT_TRUE(ini.FileName().empty());
}

// --- encodings --------------------------------------------------------------------------

struct EncodingCase {
  const char* Name;
  TIniEncoding Encoding;
  std::string Bom;
};

// A case prints as its name, which keeps test listings readable.
[[maybe_unused]] void PrintTo(const EncodingCase& c, std::ostream* os) {
  *os << c.Name;
}

class IniEncodingTest : public IniFileTest, public ::testing::WithParamInterface<EncodingCase> {};

// The text includes the euro sign, which Windows-1250 can also hold. Every encoding therefore
// keeps it, and the rewrite must stay in the detected encoding instead of switching.
TEST_P(IniEncodingTest, DetectedOnReadingAndKeptForWriting) {
  const EncodingCase& c = GetParam();
  const std::string text = "[Settings]\r\nName=Žluťoučký kůň €\r\n";
  WriteBytes(fFile, EncodeIniText(text, c.Encoding));
  // Checks that the helper wrote the expected BOM. For the code-page case the BOM is empty, and
  // the check always passes.
  ASSERT_EQ(ReadBytes(fFile).substr(0, c.Bom.size()), c.Bom);
  {
    TMemIniFileRQ ini(fFile);
    EXPECT_EQ(ini.Encoding(), c.Encoding);
    EXPECT_EQ(ini.ReadString("settings", "name", ""), "Žluťoučký kůň €");
    ini.WriteString("Settings", "Added", "ďábel");
    ini.UpdateFile();
  }
  EXPECT_EQ(ReadBytes(fFile), EncodeIniText(text + "Added=ďábel\r\n", c.Encoding));
}

INSTANTIATE_TEST_SUITE_P(
    All, IniEncodingTest,
    ::testing::Values(EncodingCase{"Utf8Bom", TIniEncoding::ieUtf8, "\xEF\xBB\xBF"},
                      EncodingCase{"Utf16LeBom", TIniEncoding::ieUtf16LE, "\xFF\xFE"},
                      EncodingCase{"Utf16BeBom", TIniEncoding::ieUtf16BE, "\xFE\xFF"},
                      EncodingCase{"Cp1250NoBom", TIniEncoding::ieAnsi, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(IniFileTest, Cp1250BytesWithoutBomAreReadAsCp1250) {
  WriteBytes(fFile, "[S]\nk=\xC8\x61j\n");  // "Čaj" in Windows-1250
  TMemIniFileRQ ini(fFile);
  EXPECT_EQ(ini.Encoding(), TIniEncoding::ieAnsi);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "Čaj");
}

TEST_F(IniFileTest, TextTheCodePageCannotHoldSwitchesTheFileToUtf8) {
  WriteBytes(fFile, "[S]\nk=\xC8\x61j\n");
  {
    TMemIniFileRQ ini(fFile);
    // The new value has no Windows-1250 form, so the file switches to UTF-8 with a BOM on write,
    // and the earlier code-page value is re-encoded.
    ini.WriteString("Media", "TitlePageUrl", "http://example.invalid/日本");
    ini.UpdateFile();
    EXPECT_EQ(ini.Encoding(), TIniEncoding::ieUtf8);
  }
  EXPECT_EQ(ReadBytes(fFile),
            "\xEF\xBB\xBF[S]\r\nk=Čaj\r\n[Media]\r\nTitlePageUrl=http://example.invalid/日本\r\n");
  TMemIniFileRQ again(fFile);
  // A fresh read of the rewritten file returns the same text.
  EXPECT_EQ(again.ReadString("Media", "TitlePageUrl", ""), "http://example.invalid/日本");
}

TEST_F(IniFileTest, UndecodableFilesRaiseReadErrors) {
  const std::string cases[] = {
      std::string("\xEF\xBB\xBF[S]\nk=\xC3\x28\n"),  // broken UTF-8 after a UTF-8 mark
      std::string("\xFF\xFE[\0S\0]", 7),             // odd UTF-16 length
      std::string("\xFF\xFE\x00\xD8\x41\x00", 6),    // unpaired surrogate
  };
  for (const std::string& bytes : cases) {
    WriteBytes(fFile, bytes);
    // The constructor reads the file and throws, so no ini object exists after bad input.
    EXPECT_THROW(TMemIniFileRQ ini(fFile), EIniReadError) << ::testing::PrintToString(bytes);
  }
}

TEST_F(IniFileTest, AFolderInPlaceOfTheFileIsAReadError) {
  fs::create_directory(fFile);
  // Opening a folder path already fails in the constructor.
  EXPECT_THROW(TMemIniFileRQ ini(fFile), EIniReadError);
}

// Arbitrary bytes either decode or raise EIniReadError; what decodes is written back in a
// form that reads back to the same content.
TEST(IniFileRobustness, ArbitraryBytesDecodeOrRaiseAndWrittenTextIsStable) {
  // The alphabet mixes ini syntax, line ends, BOM bytes, a high byte and NUL, so random strings
  // hit both decodable and broken input. The fixed seed makes every run produce the same inputs.
  const std::string alphabet =
      std::string("[]=;#/ \r\n\tabK\xC8\xFF\xFE\xEF\xBB\xBF\x80") + std::string(1, '\0');
  std::mt19937 rng(12345);
  int decoded = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(rng() % 60, ' ');
    for (char& c : bytes) c = alphabet[rng() % alphabet.size()];
    // A quarter of the rounds get a BOM prefix, alternating between the UTF-16LE and UTF-8 marks,
    // so those decoders run too and not only the code-page path.
    if (round % 4 == 0) bytes.insert(0, round % 8 == 0 ? "\xFF\xFE" : "\xEF\xBB\xBF");
    try {
      std::string stream = bytes;
      TMemIniFileRQ ini(&stream);
      ++decoded;
      const std::string text = ini.GetText();
      ini.SetText(text);
      // SetText of what GetText returned must reproduce it exactly.
      EXPECT_EQ(ini.GetText(), text) << ::testing::PrintToString(bytes);
      ini.UpdateFile();
      TMemIniFileRQ again(&stream);
      // Parsing the saved buffer again must give the same text.
      EXPECT_EQ(again.GetText(), text) << ::testing::PrintToString(bytes);
    } catch (const EIniReadError&) {
      // Undecodable input is reported, which is the point.
    }
  }
  // More than 1000 of the 3000 rounds must decode, so the test cannot pass by rejecting
  // everything.
  EXPECT_GT(decoded, 1000);
}

// --- writing safely ---------------------------------------------------------------------

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  // Sorted so the comparison does not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileIntactAndTheContentModified) {
  WriteBytes(fFile, "[S]\nk=old\n");
  TMemIniFileRQ ini(fFile);
  // The 100000-byte value exceeds the 4096-byte file size limit set below.
  ini.WriteString("S", "k", std::string(100000, 'n'));
  // A file size limit makes the write fail like a full disk does (works as root too).
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // With SIGXFSZ ignored, exceeding the limit makes the write fail with an error instead of ending
  // the process. Both the limit and the handler are restored right after.
  auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(ini.UpdateFile(), EIniWriteError);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ReadBytes(fFile), "[S]\nk=old\n");
  // The folder holds only the original file, so the failed attempt leaves nothing behind.
  EXPECT_EQ(FolderEntries(fTmp.Path()), std::vector<std::string>{"TavroDisplay.ini"});
  // The content is still there: the next attempt succeeds.
  ini.UpdateFile();
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ini.ReadString("S", "k", "").size(), 100000u);
}

TEST_F(IniFileTest, WriteIntoAMissingFolderRaisesAndAutoSaveOnReleaseDoesNotCrash) {
  // The write does not create missing folders.
  const std::string file = fTmp.File("no/such/folder/x.ini");
  {
    TMemIniFileRQ ini(file);
    ini.SetAutoSave(true);
    ini.WriteString("S", "k", "v");
    EXPECT_THROW(ini.Flush(), EIniWriteError);
    EXPECT_TRUE(ini.Modified());
  }  // the destructor tries again and only logs
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(IniFileTest, ReadOnlyFolderRaisesForOrdinaryUsers) {
  // Root ignores folder permissions, so the failure could not happen for it.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteBytes(fFile, "[S]\nk=old\n");
  TMemIniFileRQ ini(fFile);
  ini.WriteString("S", "k", "new");
  // Removing write permission on the folder blocks the update. The permission is restored before
  // the file is read back.
  fs::permissions(fTmp.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(ini.UpdateFile(), EIniWriteError);
  fs::permissions(fTmp.Path(), fs::perms::owner_all);
  EXPECT_EQ(ReadBytes(fFile), "[S]\nk=old\n");
}

TEST_F(IniFileTest, ReplacingKeepsPermissionsAndWritesThroughSymbolicLinks) {
  const std::string real = fTmp.File("real.ini");
  WriteBytes(real, "[S]\nk=1\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // fFile is a symbolic link to real.ini.
  fs::create_symlink(real, fFile);
  TMemIniFileRQ ini(fFile);
  ini.WriteString("S", "k", "2");
  ini.UpdateFile();
  // After the update the link still exists, and the new text is in real.ini.
  EXPECT_TRUE(fs::is_symlink(fFile));
  EXPECT_EQ(ReadBytes(real), "[S]\r\nk=2\r\n");
  // The target's owner read and write and group read permissions are unchanged.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
