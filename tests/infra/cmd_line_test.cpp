/*
 * Tests TCmdLineRQ. The first part is always the program path. An option starts with "-" or "/",
 * and its name ends at the first "=" or, when there is none, at the first ":". Names ignore case,
 * the first value wins, and a name with no value is a switch. Integer values must be whole
 * numbers, and a whole command line is split with quotes grouping blanks. Parameters are requoted
 * when joined back, and a process-wide instance serves the free functions.
 */
#include "infra/cmd_line.h"

#include <gtest/gtest.h>

namespace {

// Value is read only when IsValue; otherwise GetCmdValueEx must leave its output alone and
// GetCmdValue must return the default.
struct ValueCase {
  std::vector<std::string> Args;  // without the program path
  const char* Name;
  bool IsValue;
  const char* Value;  // when IsValue
  bool IsSwitch;
};

TEST(CmdLine, RecognisesSwitchesAndValues) {
  const ValueCase cases[] = {
      {{"-closewait=5"}, "closewait", true, "5", false},
      {{"/closewait:abc"}, "closewait", true, "abc", false},
      {{"-FORMPOS=0,0,50%,50%"}, "formpos", true, "0,0,50%,50%", false},
      {{"-formpos"}, "formpos", false, "", true},
      {{"/FormPos"}, "FORMPOS", false, "", true},
      {{"-closewait="}, "closewait", true, "", false},
      {{"-x=a:b"}, "x", true, "a:b", false},  // "=" wins over ":"
      {{"-x:a=b"}, "x:a", true, "b", false},  // the first "=" splits
      {{"-x:c:\\dir"}, "x", true, "c:\\dir", false},
      {{"-x=\"quoted value\""}, "x", true, "quoted value", false},
      {{"closewait=5"}, "closewait", false, "", false},  // no "-" or "/"
      {{"-closewaitx=5"}, "closewait", false, "", false},
      {{"-a=1", "-closewait=7", "-closewait=8"}, "closewait", true, "7", false},  // first wins
      {{"-closewait", "-closewait=3"}, "closewait", true, "3", true},
  };
  for (const ValueCase& c : cases) {
    std::vector<std::string> parts{"/opt/TavroDisplay"};
    parts.insert(parts.end(), c.Args.begin(), c.Args.end());
    TCmdLineRQ cmd(parts);
    const std::string label = ::testing::PrintToString(c.Args) + " " + c.Name;
    EXPECT_EQ(cmd.IsThereValue(c.Name), c.IsValue) << label;
    EXPECT_EQ(cmd.IsThereSwitch(c.Name), c.IsSwitch) << label;
    // "untouched" shows that GetCmdValueEx writes its output only when it finds a value.
    std::string value = "untouched";
    EXPECT_EQ(cmd.GetCmdValueEx(c.Name, value), c.IsValue) << label;
    EXPECT_EQ(value, c.IsValue ? c.Value : "untouched") << label;
    EXPECT_EQ(cmd.GetCmdValue(c.Name, "def"), c.IsValue ? c.Value : "def") << label;
  }
}

// The first part is the program path even when it looks like an option.
TEST(CmdLine, ProgramPathIsNoOption) {
  TCmdLineRQ cmd({"-closewait=5"});
  EXPECT_FALSE(cmd.IsThereValue("closewait"));
  EXPECT_EQ(cmd.GetCommandLineParamsOnly(), "");
}

// Anything but a whole signed number that fits gives the default: "abc", empty, "5s" and
// 99999999999. "+4" and "-3" are accepted.
TEST(CmdLine, IntegerValues) {
  TCmdLineRQ cmd({"p", "-a=5", "-b=abc", "-c=", "-d=-3", "-e=+4", "-f=5s", "-g=99999999999"});
  EXPECT_EQ(cmd.GetCmdValueI("a", 0), 5);
  EXPECT_EQ(cmd.GetCmdValueI("b", 0), 0);
  EXPECT_EQ(cmd.GetCmdValueI("c", 9), 9);
  EXPECT_EQ(cmd.GetCmdValueI("d", 0), -3);
  EXPECT_EQ(cmd.GetCmdValueI("e", 0), 4);
  EXPECT_EQ(cmd.GetCmdValueI("f", 1), 1);
  EXPECT_EQ(cmd.GetCmdValueI("g", 1), 1);
  EXPECT_EQ(cmd.GetCmdValueI("missing", 42), 42);
}

struct SplitCase {
  const char* Line;
  std::vector<std::string> Parts;
};

// Parts split on spaces and tabs, and double quotes group blanks. Quotes around a whole part are
// dropped, quotes inside a part are kept, an empty quoted part disappears and an empty line gives
// no parts.
TEST(CmdLine, SplittingAWholeCommandLine) {
  const SplitCase cases[] = {
      {"prog -a=1  /b", {"prog", "-a=1", "/b"}},
      {"\"C:\\Program Files\\T.exe\" -x", {"C:\\Program Files\\T.exe", "-x"}},
      {"prog \"-formpos=1, 2\"", {"prog", "-formpos=1, 2"}},
      {"prog -name=\"a b\" next", {"prog", "-name=\"a b\"", "next"}},
      {"  prog   \"\"  x  ", {"prog", "x"}},
      {"", {}},
      {"prog\t-a", {"prog", "-a"}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(TCmdLineRQ::SplitCommandLine(c.Line), c.Parts) << c.Line;
}

// Quotes inside an unquoted part are stripped from its value. A part that was quoted as a whole
// keeps its inner quotes in the value.
TEST(CmdLine, QuotesOfUnquotedPartsAreRemovedFromValues) {
  TCmdLineRQ cmd = TCmdLineRQ::FromString("prog -name=\"a b\" \"-q=\"x\"\"");
  EXPECT_EQ(cmd.GetCmdValue("name", ""), "a b");
  EXPECT_EQ(cmd.GetCmdValue("q", ""), "\"x\"");  // a quoted part keeps inner quotes
}

// The parameters are joined with blanks, and parts with blanks get quotes, so splitting the
// program path plus the result gives the same parts again.
TEST(CmdLine, ParamsOnlyRequotesPartsWithBlanks) {
  TCmdLineRQ cmd({"/opt/T", "-a=1", "-formpos=1, 2", "x"});
  EXPECT_EQ(cmd.GetCommandLineParamsOnly(), "-a=1 \"-formpos=1, 2\" x");
  EXPECT_EQ(TCmdLineRQ::FromString("/opt/T " + cmd.GetCommandLineParamsOnly()).Parts(),
            cmd.Parts());
}

TEST(CmdLine, ProcessWideInstance) {
  const char* argv[] = {"/opt/TavroDisplay", "-FORMPOS=0,0,50%,50%", "/closewait:abc"};
  // CmdLineInit fills the process-wide instance from argc and argv, and the free functions read
  // it.
  CmdLineInit(3, argv);
  EXPECT_EQ(CmdLine().ProgramPath(), "/opt/TavroDisplay");
  EXPECT_TRUE(IsThereValue("formpos"));
  EXPECT_EQ(GetCmdValue("formpos", ""), "0,0,50%,50%");
  EXPECT_EQ(GetCmdValueI("closewait", 0), 0);
  EXPECT_FALSE(IsThereSwitch("formpos"));
  std::string v;
  EXPECT_TRUE(GetCmdValueEx("CLOSEWAIT", v));
  EXPECT_EQ(v, "abc");
  EXPECT_EQ(GetCommandLineParamsOnly(), "-FORMPOS=0,0,50%,50% /closewait:abc");
  CmdLineSetForTests({"p", "-closewait=5"});
  EXPECT_EQ(GetCmdValueI("closewait", 0), 5);
  // Restores a command line with no options so later tests see none.
  CmdLineSetForTests({"p"});
}

}  // namespace
