// Command line of tavro-send: what parses, what is refused with exit code 2.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "send_options.h"
#include "send_run.h"
#include "send_test_run.h"

namespace {

// Splits on whitespace with no quoting, so "" gives no arguments. A line here can never hold an
// empty argument or one containing spaces.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(SendAccessCode, FormIsCheckedCharacterByCharacter) {
  struct Case {
    const char* code;
    bool valid;
  };
  // The valid form is three digits, a dash, then three digits, and neither group may start with 0.
  // Surrounding spaces and the full-width first digit fail, so only ASCII digits count.
  const Case cases[] = {
      {"123-456", true},  {"100-100", true},   {"999-999", true},   {"417-268", true},
      {"023-456", false}, {"123-056", false},  {"123456", false},   {"123-4567", false},
      {"12-3456", false}, {"123_456", false},  {"1a3-456", false},  {"123-45b", false},
      {"", false},        {" 123-456", false}, {"123-456 ", false}, {"１23-456", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidAccessCode(c.code), c.valid) << c.code;
}

TEST(SendArgs, UsageErrorsExitWithTwo) {
  // Every line must be refused with exit code 2, with no output on stdout and a prefixed message
  // on stderr.
  const char* lines[] = {
      "",                                                   // no command
      "frobnicate",                                         // unknown command
      "text",                                               // no host
      "text 127.0.0.1",                                     // no text
      "text 127.0.0.1:0 hello",                             // port out of range
      "text 127.0.0.1:65536 hello",                         // port out of range
      "text 127.0.0.1:-5 hello",                            // not a port
      "text 127.0.0.1:9x hello",                            // not a port
      "text :9110 hello",                                   // no host
      "text ::1::2 hello",                                  // not an IPv6 address
      "text [::1 hello",                                    // unclosed bracket
      "text --udp --tcp 127.0.0.1 hello",                   // two transports
      "text --bogus 127.0.0.1 hello",                       // unknown option
      "text --https 127.0.0.1 hello",                       // HTTPS needs the code
      "text --code 123-456 127.0.0.1 hello",                // code only with HTTPS
      "text --insecure 127.0.0.1 hello",                    // TLS option without HTTPS
      "text --raw 127.0.0.1 a\\",                           // lone backslash
      "text --raw 127.0.0.1 \\q",                           // unknown escape
      "text --raw 127.0.0.1 \\xzz",                         // \x without digits
      "text --timeout 0 127.0.0.1 x",                       // timeout out of range
      "text --timeout abc 127.0.0.1 x",                     // timeout not a number
      "doc 127.0.0.1",                                      // code missing
      "doc 127.0.0.1 --code 12-3456",                       // malformed code
      "doc 127.0.0.1 --code 023-456",                       // leading zero
      "doc --code 123-456",                                 // host missing
      "doc 127.0.0.1 extra --code 123-456",                 // two hosts
      "doc 127.0.0.1 --code 123-456 --mode fancy",          // unknown mode
      "doc 127.0.0.1 --code 123-456 --len -1",              // negative length
      "doc 127.0.0.1 --code 123-456 --line",                // value missing
      "doc 127.0.0.1 --code 123-456 --item x --mode data",  // items not carried in data mode
      "doc 127.0.0.1 --code 123-456 --https --insecure --cacert ca.pem",
      "doc 127.0.0.1 --code 123-456 --cacert ca.pem",     // TLS option without HTTPS
      "doc 127.0.0.1 --code 123-456 --skip-display=yes",  // flag with a value
      "doc 127.0.0.1 --code 123-456 --key 0x1FFFFFFFF",   // key beyond 32 bits
      "discover --port 70000",
      "discover --port 0",
      "discover --timeout -1",
      "discover 127.0.0.1",  // positional argument
      "discover --to",
      "encode",
      "encode tokens 123-456",
      "encode token",
      "encode token 123-456 789-123",
      "encode token 1234567",
      "encode code 123456",
      "encode doc 127.0.0.1 --code 123-456",  // encode takes no host
      "encode doc --line x",                  // code missing
  };
  for (const char* line : lines) {
    std::string out, err;
    // Split feeds each line through the same path as a real command line.
    EXPECT_EQ(RunSendLine(Split(line), &out, &err), kSendExitUsage) << line;
    EXPECT_EQ(out, "") << line;
    EXPECT_NE(err.find("tavro-send: "), std::string::npos) << line;
  }
}

TEST(SendArgs, ErrorTextsNameTheProblem) {
  std::string err;
  RunSendLine(Split("doc 127.0.0.1 --code 12-3456"), nullptr, &err);
  // The message quotes the bad value and shows the expected form.
  EXPECT_NE(err.find("\"12-3456\" is not of the form 123-456"), std::string::npos) << err;
  RunSendLine(Split("text 127.0.0.1:70000 x"), nullptr, &err);
  // The message states the allowed range as 1..65535.
  EXPECT_NE(err.find("70000 is out of range (1..65535)"), std::string::npos) << err;
  RunSendLine(Split("text --bogus h x"), nullptr, &err);
  EXPECT_NE(err.find("unknown option --bogus"), std::string::npos) << err;
}

TEST(SendArgs, HelpEverywhereExitsWithZero) {
  struct Case {
    const char* line;
    const char* mustContain;
  };
  // Help given anywhere on the line prints that command's usage on stdout and exits 0, even after
  // a bad value. mustContain is a word found only in that command's help.
  const Case cases[] = {
      {"--help", "Exit codes"},
      {"-h", "Exit codes"},
      {"help", "Exit codes"},
      {"help doc", "--skip-display"},
      {"discover --help", "--json"},
      {"text --help", "--raw"},
      {"text 127.0.0.1 --help", "--raw"},
      {"doc --help", "--cacert"},
      {"doc 127.0.0.1 --code bad --help", "--cacert"},  // help wins over a bad value
      {"encode --help", "encode token CODE"},
      {"encode token --help", "encode token CODE"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RunSendLine(Split(c.line), &out), kSendExitOk) << c.line;
    EXPECT_NE(out.find(c.mustContain), std::string::npos) << c.line;
  }
}

TEST(SendArgs, TextDefaultsAndHostForms) {
  // The defaults are UDP, port 9110 and raw off. Each positional after the host becomes one text.
  TSendOptions o = ParseSendArgs({"text", "pos2", "HELLO", "WORLD"});
  EXPECT_EQ(o.command, TSendCommand::scText);
  EXPECT_EQ(o.transport, TSendTransport::stUdp);
  EXPECT_EQ(o.host, "pos2");
  EXPECT_EQ(o.port, 9110);
  EXPECT_EQ(o.texts, (std::vector<std::string>{"HELLO", "WORLD"}));
  EXPECT_FALSE(o.raw);

  // "--" ends the options so "-5.00" is read as a text, and the brackets are stripped from the
  // host.
  o = ParseSendArgs({"text", "--tcp", "[::1]:9200", "--", "-5.00"});
  EXPECT_EQ(o.transport, TSendTransport::stTcp);
  EXPECT_EQ(o.host, "::1");
  EXPECT_EQ(o.port, 9200);
  EXPECT_EQ(o.texts, std::vector<std::string>{"-5.00"});

  // Options may come after positionals, and both "--timeout=VALUE" and a separate value are
  // accepted.
  o = ParseSendArgs({"text", "127.0.0.1:65535", "x", "--raw", "--timeout=0.25"});
  EXPECT_EQ(o.port, 65535);
  EXPECT_TRUE(o.raw);
  EXPECT_DOUBLE_EQ(o.timeoutSeconds, 0.25);
}

// Corners of the syntax that a parser library could read differently; each row is what
// tavro-send has always done with it.
TEST(SendArgs, OptionSyntaxCorners) {
  struct LinesCase {
    std::vector<std::string> opts;  // after "doc h --code 123-456"
    std::vector<std::string> lines;
  };
  // --line takes the next argument as it stands, even when it looks like an option or is "--".
  // Only the first "=" of an inline value splits.
  const LinesCase linesCases[] = {
      {{"--line=A", "--line", "B"}, {"A", "B"}},     // both spellings, in order
      {{"--line=", "--line", "B"}, {"", "B"}},       // an empty inline value is a value
      {{"--line", "--len"}, {"--len"}},              // the next argument, whatever it looks like
      {{"--line", "-5"}, {"-5"}},                    // a negative number as a value
      {{"--line", "--"}, {"--"}},                    // "--" as a value
      {{"--line=a=b", "--line=-x"}, {"a=b", "-x"}},  // only the first "=" splits
      {{"--line", "[a,b]", "--line=a,b"}, {"[a,b]", "a,b"}},  // no list syntax
      {{"--line={}", "--line", "\x01"}, {"{}", "\x01"}},
  };
  for (const auto& c : linesCases) {
    std::vector<std::string> args = {"doc", "h", "--code", "123-456"};
    args.insert(args.end(), c.opts.begin(), c.opts.end());
    // The failure message shows the row's first and last options.
    EXPECT_EQ(ParseSendArgs(args).doc.lines, c.lines) << c.opts[0] << " " << c.opts.back();
  }

  struct TextsCase {
    std::vector<std::string> args;  // after "text"
    std::vector<std::string> texts;
  };
  // After the first "--" everything is a text, including a second "--" and "--help". A lone "-"
  // and the command names are texts as well.
  const TextsCase textsCases[] = {
      {{"h", "--", "-5,00", "--", "x"}, {"-5,00", "--", "x"}},  // a second "--" is a text
      {{"--", "h", "x"}, {"x"}},
      {{"h", "x", "--", "--help"}, {"x", "--help"}},  // no help after "--"
      {{"h", "-", "x"}, {"-", "x"}},                  // a lone "-" is a text
      {{"h", "doc", "help"}, {"doc", "help"}},        // command names are texts here
  };
  for (const auto& c : textsCases) {
    std::vector<std::string> args = {"text"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(ParseSendArgs(args).texts, c.texts) << c.args[0] << " " << c.args.back();
  }

  // Given twice: the last one counts.
  EXPECT_EQ(ParseSendArgs({"doc", "h", "--code", "111-222", "--code=123-456"}).doc.code, "123-456");
  EXPECT_DOUBLE_EQ(
      ParseSendArgs({"text", "--timeout=1", "h", "x", "--timeout", "2"}).timeoutSeconds, 2.0);
  // --max-lines accepts -1, while --len -1 is refused as a usage error.
  EXPECT_EQ(ParseSendArgs({"doc", "h", "--code", "123-456", "--max-lines=-1"}).doc.maxLines, -1);
  // encode token also takes its code as a positional after "--".
  EXPECT_EQ(ParseSendArgs({"encode", "token", "--", "123-456"}).code, "123-456");
}

TEST(SendArgs, OptionSyntaxMistakes) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each message is a substring that stderr must contain. A flag given with "=" is refused even
  // when the value is empty. Mistakes are reported left to right, and only the first one is told.
  const Case cases[] = {
      {{"text", "h", "-5,00"}, "unknown option -5,00 for \"text\""},  // needs "--" in front
      {{"text", "-hx", "h", "x"}, "unknown option -hx for \"text\""},
      {{"text", "--bogus=1", "h", "x"}, "unknown option --bogus for \"text\""},
      {{"text", "--line", "h", "x"}, "unknown option --line for \"text\""},  // a doc option
      {{"text", "h", "x", "--raw=yes"}, "option --raw takes no value"},
      {{"text", "h", "x", "--raw=true"}, "option --raw takes no value"},
      {{"text", "h", "x", "--raw="}, "option --raw takes no value"},
      {{"text", "h", "x", "--timeout"}, "option --timeout needs a value"},
      // The first mistake on the line is the one told.
      {{"text", "--bogus", "h", "--timeout"}, "unknown option --bogus for \"text\""},
      {{"text", "--raw=1", "--bogus"}, "option --raw takes no value"},
      {{"text", "--bogus", "--raw=1"}, "unknown option --bogus for \"text\""},
      {{"text", "--udp", "--udp", "h", "x"}, "give only one of --udp, --tcp, --https"},
      {{"doc", "h", "--code="}, "access code \"\" is not of the form"},
      {{"discover", "--", "x"}, "discover takes no arguments besides options: \"x\""},
      {{"pole", "--serial", "a", "--serial", "b", "--emulation", "epson", "A"},
       "pole needs exactly one of --serial, --tcp, --udp"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunSendLine(c.args, &out, &err), kSendExitUsage) << c.message;
    // Position 0 is required here: stderr must begin with the prefix, not just contain it.
    EXPECT_EQ(err.find("tavro-send: "), 0u) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.message << ": " << err;
  }
}

TEST(SendArgs, Ipv6HostsWithAndWithoutBrackets) {
  struct Case {
    const char* arg;
    const char* host;
    uint16_t port;
  };
  // A host with more than one colon and no brackets is read as a whole IPv6 address with the
  // default port, so "2001:db8::7:9200" is all address. One colon separates host and port.
  const Case cases[] = {
      {"::1", "::1", 9110},  // no port: brackets not needed
      {"[::1]", "::1", 9110},
      {"[::1]:9200", "::1", 9200},
      {"fe80::1%lo", "fe80::1%lo", 9110},
      {"::ffff:127.0.0.1", "::ffff:127.0.0.1", 9110},
      {"2001:db8::7:9200", "2001:db8::7:9200", 9110},  // an address; a port needs brackets
      {"pos2:9200", "pos2", 9200},
  };
  for (const auto& c : cases) {
    TSendOptions o = ParseSendArgs({"text", c.arg, "x"});
    EXPECT_EQ(o.host, c.host) << c.arg;
    EXPECT_EQ(o.port, c.port) << c.arg;
  }
  std::string err;
  // "pos2:1:2" has several colons but is not an IPv6 address, so the error asks for the bracket
  // form.
  EXPECT_EQ(RunSendLine({"text", "pos2:1:2", "x"}, nullptr, &err), kSendExitUsage);
  EXPECT_NE(err.find("needs brackets: [ADDRESS]:PORT"), std::string::npos) << err;
}

TEST(SendArgs, UnknownCommandSuggestsTheNearest) {
  struct Case {
    const char* line;
    const char* suggestion;  // empty: no suggestion expected
  };
  // Small typos and a different letter case get a suggestion, and so does a mistyped encode
  // subcommand. Words far from every command, such as "frobnicate" and "x", get none.
  const Case cases[] = {
      {"txt 127.0.0.1 x", "(did you mean \"text\"?)"},
      {"Text 127.0.0.1 x", "(did you mean \"text\"?)"},
      {"dco 127.0.0.1", "(did you mean \"doc\"?)"},
      {"discovr", "(did you mean \"discover\"?)"},
      {"encod token 123-456", "(did you mean \"encode\"?)"},
      {"hlep", "(did you mean \"help\"?)"},
      {"encode tokn 123-456", "(did you mean \"token\"?)"},
      {"frobnicate", ""},
      {"x", ""},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(RunSendLine(Split(c.line), nullptr, &err), kSendExitUsage) << c.line;
    // An empty suggestion means the test checks that "did you mean" is absent.
    if (*c.suggestion) {
      EXPECT_NE(err.find(c.suggestion), std::string::npos) << c.line << ": " << err;
    } else {
      EXPECT_EQ(err.find("did you mean"), std::string::npos) << c.line << ": " << err;
    }
  }
}

TEST(SendArgs, VersionIsTheProjectVersion) {
  // The test data folder is tests/data in the source tree (it need not exist).
  std::ifstream cmake(std::filesystem::path(TAVRO_TEST_DATA_DIR).parent_path().parent_path() /
                      "CMakeLists.txt");
  std::stringstream text;
  text << cmake.rdbuf();
  std::string all = text.str();
  size_t at = all.find("project(TavroDisplay VERSION ");
  ASSERT_NE(at, std::string::npos);
  at += std::string("project(TavroDisplay VERSION ").size();
  // The version is the text after the marker up to the next space. If no space follows, find
  // returns npos and substr takes the rest of the file.
  std::string version = all.substr(at, all.find(' ', at) - at);

  std::string out, err;
  EXPECT_EQ(RunSendLine({"--version"}, &out, &err), kSendExitOk);
  EXPECT_EQ(out, "tavro-send " + version + "\n");
  // The version goes to stdout and nothing is written to stderr.
  EXPECT_EQ(err, "");
}

TEST(SendArgs, DocOptions) {
  // One command line covers both --line spellings, --https, a hexadecimal --key, and TLS options
  // that are allowed because HTTPS is selected.
  TSendOptions o = ParseSendArgs({"doc",          "10.0.0.5:9111",
                                  "--code",       "123-456",
                                  "--https",      "--line",
                                  "L1",           "--line=L2",
                                  "--len",        "20",
                                  "--item",       "I1",
                                  "--item-len",   "30",
                                  "--max-lines",  "-1",
                                  "--skip-items", "--cacert",
                                  "ca.pem",       "--server-name",
                                  "pos2",         "--key",
                                  "0x1234ABCD"});
  EXPECT_EQ(o.command, TSendCommand::scDoc);
  EXPECT_EQ(o.transport, TSendTransport::stHttps);
  EXPECT_EQ(o.host, "10.0.0.5");
  EXPECT_EQ(o.port, 9111);
  EXPECT_EQ(o.doc.code, "123-456");
  EXPECT_EQ(o.doc.lines, (std::vector<std::string>{"L1", "L2"}));
  EXPECT_EQ(o.doc.lineLen, 20);
  EXPECT_EQ(o.doc.items, std::vector<std::string>{"I1"});
  EXPECT_EQ(o.doc.itemLen, 30);
  EXPECT_EQ(o.doc.maxLines, -1);
  // Item lines without --mode select the mode that carries them.
  EXPECT_EQ(o.doc.mode, TSendDocMode::sdmMulti);
  // Only --skip-items was given, so skipDisplay keeps its default.
  EXPECT_FALSE(o.doc.skipDisplay);
  EXPECT_TRUE(o.doc.skipItems);
  EXPECT_EQ(o.caCertFile, "ca.pem");
  EXPECT_EQ(o.serverName, "pos2");
  ASSERT_TRUE(o.securedKey.has_value());
  EXPECT_EQ(*o.securedKey, 0x1234ABCDu);

  // The mode is accepted in capitals, and encode doc takes no host. All mode carries items.
  o = ParseSendArgs({"encode", "doc", "--code", "999-100", "--mode", "ALL", "--item", "x"});
  EXPECT_EQ(o.command, TSendCommand::scEncodeDoc);
  EXPECT_EQ(o.doc.mode, TSendDocMode::sdmAll);
  // Data mode is accepted here because no --item is given. With items it is refused.
  o = ParseSendArgs({"encode", "doc", "--code", "999-100", "--mode", "data"});
  EXPECT_EQ(o.doc.mode, TSendDocMode::sdmData);
}

// --code shows in the process list; a file or the environment keep the code out of it.
class SendCodeSources : public ::testing::Test {
 protected:
  // Each test starts with TAVRO_CODE cleared. The process id in the file name keeps processes that
  // run in parallel from sharing a file.
  void SetUp() override {
    unsetenv("TAVRO_CODE");
    file = ::testing::TempDir() + "tavro_code_" + std::to_string(::getpid());
  }
  // TAVRO_CODE is cleared again so later tests in the same process do not see it.
  void TearDown() override {
    unsetenv("TAVRO_CODE");
    std::remove(file.c_str());
  }
  // Binary mode writes "\r\n" exactly as given.
  void WriteCode(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string file;
};

TEST_F(SendCodeSources, FileEnvironmentAndOrder) {
  // Spaces and the CR around the code are trimmed, and only the first line is read.
  WriteCode("  321-654 \r\nsecond line ignored\n");
  EXPECT_EQ(ParseSendArgs({"doc", "h", "--code-file", file}).doc.code, "321-654");
  EXPECT_EQ(ParseSendArgs({"encode", "doc", "--code-file", file}).doc.code, "321-654");
  EXPECT_EQ(ParseSendArgs({"text", "--https", "h", "--code-file", file, "x"}).textCode, "321-654");
  EXPECT_EQ(ParseSendArgs({"encode", "token", "--code-file", file}).code, "321-654");
  EXPECT_EQ(ParseSendArgs({"encode", "code", "--code-file", file}).code, "321-654");

  // The last argument 1 overwrites any value already set.
  setenv("TAVRO_CODE", "111-222", 1);
  EXPECT_EQ(ParseSendArgs({"doc", "h"}).doc.code, "111-222");
  EXPECT_EQ(ParseSendArgs({"text", "--https", "h", "x"}).textCode, "111-222");
  EXPECT_EQ(ParseSendArgs({"encode", "token"}).code, "111-222");
  // --code wins over --code-file, which wins over the environment.
  EXPECT_EQ(ParseSendArgs({"doc", "h", "--code-file", file}).doc.code, "321-654");
  EXPECT_EQ(ParseSendArgs({"doc", "h", "--code", "999-888", "--code-file", file}).doc.code,
            "999-888");
  EXPECT_EQ(ParseSendArgs({"encode", "code", "555-444"}).code, "555-444");
  // Plain text over UDP/TCP carries no code: the environment is not an error there.
  EXPECT_TRUE(ParseSendArgs({"text", "h", "x"}).textCode.empty());
}

TEST_F(SendCodeSources, BadSourcesAreUsageErrors) {
  struct {
    const char* name;
    std::string fileText;  // "" = no file
    const char* env;
    const char* errPart;
  } cases[] = {
      {"MissingFile", "", nullptr, "--code-file: cannot read"},
      {"EmptyFile", "\x01", nullptr, "not of the form"},
      {"MalformedInFile", "12-3456\n", nullptr, "not of the form"},
      {"MalformedEnv", "", "023-456", "not of the form"},
  };
  for (auto& c : cases) {
    // The file is removed each round so a file from the previous row cannot remain.
    std::remove(file.c_str());
    // An empty fileText means no file, so the EmptyFile row writes a single control byte, which
    // fails the form check.
    if (!c.fileText.empty()) WriteCode(c.fileText);
    if (c.env)
      setenv("TAVRO_CODE", c.env, 1);
    else
      unsetenv("TAVRO_CODE");
    std::vector<std::string> args = {"doc", "127.0.0.1"};
    // Rows that set TAVRO_CODE pass no --code-file, so the code comes from the environment.
    if (!c.env) args.insert(args.end(), {"--code-file", file});
    std::string out, err;
    EXPECT_EQ(RunSendLine(args, &out, &err), kSendExitUsage) << c.name;
    EXPECT_NE(err.find(c.errPart), std::string::npos) << c.name << ": " << err;
  }
}

TEST(SendArgs, KeyIsHexadecimalAsInTheIniFile) {
  struct Case {
    const char* text;
    uint32_t key;
  };
  // The key is hexadecimal with no prefix or with a "0x", "$" or "x" prefix, and holds up to 8
  // digits.
  for (const Case& c : {Case{"12345678", 0x12345678u}, Case{"0x510E527F", 0x510E527Fu},
                        Case{"$abc", 0xABCu}, Case{"xFF", 0xFFu}})
    EXPECT_EQ(ParseSendArgs({"encode", "code", "--key", c.text, "123-456"}).securedKey, c.key)
        << c.text;
  // Refused with ESendUsage: an empty key, a bare prefix, nine digits, a sign, or a digit that is
  // not hexadecimal.
  for (const char* bad : {"", "0x", "123456789", "-1", "12g4", "0x-1"})
    EXPECT_THROW(ParseSendArgs({"encode", "code", "--key", bad, "123-456"}), ESendUsage) << bad;
}

TEST(SendArgs, DiscoverDefaults) {
  // The defaults are the broadcast address, port 37902, id "tavrodisplay", a 2 s timeout and plain
  // text output.
  TSendOptions o = ParseSendArgs({"discover"});
  EXPECT_EQ(o.command, TSendCommand::scDiscover);
  EXPECT_EQ(o.discoveryTo, "255.255.255.255");
  EXPECT_EQ(o.discoveryPort, 37902);
  EXPECT_EQ(o.discoveryId, "tavrodisplay");
  EXPECT_DOUBLE_EQ(o.timeoutSeconds, 2.0);
  EXPECT_FALSE(o.json);
  o = ParseSendArgs({"discover", "--to", "127.0.0.1", "--port", "40000", "--id", "x", "--json"});
  EXPECT_EQ(o.discoveryTo, "127.0.0.1");
  EXPECT_EQ(o.discoveryPort, 40000);
  EXPECT_EQ(o.discoveryId, "x");
  EXPECT_TRUE(o.json);
}

}  // namespace
