// tavro-secfile as users run it: the real executable from the build folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "http_test_support.h"

using namespace httptest;

namespace {

// Path of the tool in the build folder named by the TAVRO_BUILD_DIR compile definition, so the
// tests run the same executable users run rather than linking its code.
const std::string kTool = std::string(TAVRO_BUILD_DIR) + "/tavro-secfile";

// Runs the tool through the shell with stderr merged into stdout, so every check on out sees
// messages and errors together. The exit status is returned, and rc starts at -1 in case
// RunCommand leaves it untouched. Arguments are pasted into the shell line as they are, so paths
// that could hold special characters go through ShellQuote.
int Tool(const std::string& args, std::string* out = nullptr) {
  int rc = -1;
  std::string text = RunCommand(kTool + " " + args + " 2>&1", &rc);
  if (out) *out = text;
  return rc;
}

class SecurityFileToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A build without the tool skips these tests instead of failing them.
    if (!fs::exists(kTool)) GTEST_SKIP() << "tavro-secfile not built";
  }
  // Each test writes its inputs and outputs under this temporary folder.
  TTempDir fDir;
};

TEST_F(SecurityFileToolTest, SelfSignedFileServesHttps) {
  const std::string file = fDir.File("qpxwsbnc_qcsfcw.wrx");
  std::string out;
  // The selfsigned output must show a SHA-256 fingerprint but never the PEM "PRIVATE KEY" label,
  // so the generated key is never echoed to the terminal.
  ASSERT_EQ(Tool("selfsigned --cn display1 --key-type ec --out " + ShellQuote(file), &out), 0)
      << out;
  EXPECT_NE(out.find("SHA-256: "), std::string::npos);
  EXPECT_EQ(out.find("PRIVATE KEY"), std::string::npos);

  THandlerLog log;
  TNetworkLoop loop;
  TSCServerHTTP srv(loop);
  // A real display server loads the generated file. A bearer-authorized request that answers 200
  // proves the file holds a certificate and key that work together for TLS.
  SetupDisplayServer(srv, file, log);
  std::string err;
  // On failure, the text left in err is shown with the assertion.
  ASSERT_TRUE(srv.SetSCServerActiveEx(true, false, err)) << err;
  EXPECT_EQ(Curl(srv.BoundPort(), "/tavrodisplay/v2/",
                 BearerHeader(MakeBearerToken(kAccessCode)) + " --data-binary x")
                .status,
            200);

  // info on the same file must name the CN given to --cn in the display's summary line and must
  // still not print the key.
  ASSERT_EQ(Tool("info " + ShellQuote(file), &out), 0) << out;
  EXPECT_NE(out.find("Vydán : /CN=display1"), std::string::npos) << out;
  EXPECT_EQ(out.find("PRIVATE KEY"), std::string::npos);
}

TEST_F(SecurityFileToolTest, CreateExportRoundTrip) {
  // The test server pair is written as separate PEM files, which create packs into one file with a
  // description.
  WriteText(fDir.File("c.pem"), ServerPair().CertPem);
  WriteText(fDir.File("k.pem"), ServerPair().KeyPem);
  const std::string file = fDir.File("s.wrx");
  std::string out;
  ASSERT_EQ(Tool("create --cert " + fDir.File("c.pem") + " --key " + fDir.File("k.pem") +
                     " --description 'Pokladna 1' --out " + file,
                 &out),
            0)
      << out;
  // An existing output is not replaced without --force.
  EXPECT_EQ(Tool("create --cert " + fDir.File("c.pem") + " --key " + fDir.File("k.pem") +
                 " --out " + file),
            1);
  // The target folder exists here; ExportCreatesTheFolder covers the case where it is missing.
  fs::create_directory(fDir.File("pem"));
  ASSERT_EQ(Tool("export " + file + " --out-dir " + fDir.File("pem"), &out), 0) << out;
  // The round trip is byte-exact: the exported PEM equals the input PEM.
  EXPECT_EQ(ReadText(fDir.File("pem/cert.pem")), ServerPair().CertPem);
  EXPECT_EQ(ReadText(fDir.File("pem/key.pem")), ServerPair().KeyPem);
  // create was given no CA, so export writes no ca.pem.
  EXPECT_FALSE(fs::exists(fDir.File("pem/ca.pem")));
  // A second export fails with 1 because cert.pem and key.pem now exist. With --force it
  // overwrites them and returns 0.
  EXPECT_EQ(Tool("export " + file + " --out-dir " + fDir.File("pem")), 1);  // files exist
  EXPECT_EQ(Tool("export " + file + " --out-dir " + fDir.File("pem") + " --force"), 0);
}

TEST_F(SecurityFileToolTest, UsageAndFailureExitCodes) {
  struct TCase {
    std::string args;
    int rc;
  };
  // Exit codes under test: 0 for help and version, 2 for any usage mistake (unknown command or
  // option, missing or invalid value, a --cn that is neither a host name nor an address), and 1
  // when a well-formed command fails on its files.
  const TCase cases[] = {
      {"", 2},
      {"--help", 0},
      {"create --help", 0},
      {"export --help", 0},
      {"info --help", 0},
      {"selfsigned --help", 0},
      {"frobnicate", 2},
      {"create --cert a.pem", 2},
      {"create --cert a.pem --key b.pem --bogus", 2},
      {"selfsigned", 2},
      {"selfsigned --cn x --days 0", 2},
      {"selfsigned --cn x --key-type dsa", 2},
      {"selfsigned --cn 'bad name' --out " + fDir.File("bad.wrx"), 2},  // no host name
      {"selfsigned --cn 10.0.0.300 --out " + fDir.File("bad.wrx"), 2},  // no address
      {"selfsigned --cn pos_2 --out " + fDir.File("bad.wrx"), 2},       // "_" is no name
      {"--version", 0},
      {"export", 2},
      {"info", 2},
      {"create --cert " + fDir.File("none.pem") + " --key " + fDir.File("none.pem") + " --out " +
           fDir.File("o.wrx"),
       1},
      {"info " + fDir.File("none.wrx"), 1},
  };
  // A failing case prints its arguments and the tool's whole output.
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Tool(c.args, &out), c.rc) << c.args << "\n" << out;
  }
  std::string out;
  Tool("create --cert " + fDir.File("none.pem") + " --key x --out " + fDir.File("o.wrx"), &out);
  // The message must name the certificate path that was not found.
  EXPECT_NE(out.find("Certificate not found " + fDir.File("none.pem")), std::string::npos) << out;
  // None of the three rejected --cn cases may leave bad.wrx behind.
  EXPECT_FALSE(fs::exists(fDir.File("bad.wrx")));
}

// The command line as it has always been read: "--name value" only, no "--", a value option
// once, "-x" a file name; the first mistake on the line is the one told.
TEST_F(SecurityFileToolTest, OptionSyntaxCorners) {
  // A valid security file, for cases that need the parser to get past the file name.
  const std::string good = MakeSecurityFile(fDir, ServerPair());
  struct TCase {
    std::string args;
    int rc;
    const char* says;
  };
  // Each case gives the exit code and a substring of the message. Where a first mistake is
  // followed by more, the first one is expected: "--bogus --cert" reports the unknown option, not
  // the missing value. "info --help --bogus" reports the error instead of printing help. "--days
  // -5" takes "-5" as the value and rejects it as a number.
  const TCase cases[] = {
      {"create --out=x", 2, "create: unknown option --out=x\n"},
      {"selfsigned --cn localhost --days=10", 2, "unknown option --days=10\n"},
      {"create --force=yes", 2, "unknown option --force=yes\n"},
      {"info -- " + good, 2, "info: unknown option --\n"},
      {"create --out a --out b", 2, "option --out given twice\n"},
      {"create --cert", 2, "option --cert needs a value\n"},
      {"create --bogus --cert", 2, "unknown option --bogus\n"},
      {"create --cert a --cert b --bogus", 2, "option --cert given twice\n"},
      {"create --cert --help", 2, "missing --key\n"},  // "--help" is the value here
      {"create -hx", 2, "unexpected argument -hx\n"},
      {"info -x", 1, "SecurityXMLFile not found -x"},  // a file name, not an option
      {"info " + good + " -h", 0, "Usage: tavro-secfile info FILE\n"},
      {"info --help --bogus", 2, "unknown option --bogus\n"},
      {"selfsigned --cn localhost --days -5", 2, "--days must be a whole number"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Tool(c.args, &out), c.rc) << c.args << "\n" << out;
    // A trailing "\n" in the expected text pins where the message ends, so "--bogus\n" cannot
    // match a longer option name.
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
  // Flags may repeat.
  std::string out;
  // --force appears before and after the file and is accepted twice, unlike value options such as
  // --out.
  EXPECT_EQ(Tool("export --force " + good + " --out-dir " + fDir.File("pem") + " --force", &out), 0)
      << out;
}

TEST_F(SecurityFileToolTest, ExportCreatesTheFolder) {
  // Exports into two folder levels that do not exist yet.
  const std::string file = MakeSecurityFile(fDir, ServerPair());
  const std::string dir = fDir.File("new/certs");
  std::string out;
  ASSERT_EQ(Tool("export " + ShellQuote(file) + " --out-dir " + ShellQuote(dir), &out), 0) << out;
  EXPECT_EQ(ReadText(dir + "/cert.pem"), ServerPair().CertPem);
  EXPECT_EQ(ReadText(dir + "/key.pem"), ServerPair().KeyPem);
  // Masking with fs::perms::all keeps only the permission bits. key.pem must be exactly owner read
  // and write (0600), with no group or other access.
  EXPECT_EQ(fs::status(dir + "/key.pem").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A file where the folder should be is refused with the reason.
  WriteText(fDir.File("plain"), "x");
  // A regular file where the folder should go gives exit 1, not 2: it is a file failure, not a
  // usage mistake.
  EXPECT_EQ(Tool("export " + ShellQuote(file) + " --out-dir " + fDir.File("plain"), &out), 1);
  EXPECT_NE(out.find(fDir.File("plain") + " exists and is not a folder"), std::string::npos) << out;
}

// Every failure says why: the system's text for files, OpenSSL's for PEM contents.
TEST_F(SecurityFileToolTest, ErrorsNameTheReason) {
  const std::string good = MakeSecurityFile(fDir, ServerPair());  // uses c.pem and k.pem
  WriteText(fDir.File("c.pem"), ServerPair().CertPem);
  WriteText(fDir.File("k.pem"), ServerPair().KeyPem);
  TTlsCertRequest other;
  other.KeyType = tktEcP256;
  // other_k.pem holds a fresh EC P-256 key that does not match the certificate in c.pem, for the
  // mismatch case.
  WriteText(fDir.File("other_k.pem"), MakeTlsCertificate(other).KeyPem);
  struct TCase {
    std::string args;
    std::string says;
  };
  // Every case exits with 1. File errors append the system's text after ": ". PEM errors append
  // OpenSSL's error string, which starts with "error:". Swapping cert and key files makes each
  // parser read the wrong kind of PEM.
  const TCase cases[] = {
      {"info " + fDir.File("none.wrx"),
       "SecurityXMLFile not found " + fDir.File("none.wrx") + ": No such file or directory"},
      {"info " + fDir.Path().string(), "cannot read " + fDir.Path().string() + ": Is a directory"},
      {"export " + fDir.File("none.wrx") + " --out-dir " + fDir.File("x"),
       "No such file or directory"},
      {"create --cert " + fDir.File("none.pem") + " --key k.pem --out " + fDir.File("o.wrx"),
       "Certificate not found " + fDir.File("none.pem") + ": No such file or directory"},
      {"create --cert " + fDir.File("c.pem") + " --key " + fDir.File("none.pem") + " --out " +
           fDir.File("o.wrx"),
       "Certificate key not found " + fDir.File("none.pem") + ": No such file or directory"},
      {"create --cert " + fDir.File("k.pem") + " --key " + fDir.File("k.pem") + " --out " +
           fDir.File("o.wrx"),
       "no certificate in " + fDir.File("k.pem") + ": error:"},  // OpenSSL's code and text
      {"create --cert " + fDir.File("c.pem") + " --key " + fDir.File("c.pem") + " --out " +
           fDir.File("o.wrx"),
       "no unencrypted private key in " + fDir.File("c.pem") + ": error:"},
      {"create --cert " + fDir.File("c.pem") + " --key " + fDir.File("other_k.pem") + " --out " +
           fDir.File("o.wrx"),
       "does not belong to the certificate"},
      {"create --cert " + fDir.File("c.pem") + " --key " + fDir.File("k.pem") + " --out " +
           fDir.File("no/such/dir/o.wrx"),
       "cannot write " + fDir.File("no/such/dir/o.wrx") + ": No such file or directory"},
      {"selfsigned --cn pos2 --key-type ec --out " + fDir.File("no/o.wrx"),
       "cannot write " + fDir.File("no/o.wrx") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Tool(c.args, &out), 1) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
  // No failing create may leave o.wrx, including the one that reached the writing step and failed
  // on a missing folder.
  EXPECT_FALSE(fs::exists(fDir.File("o.wrx")));

  // Permissions, as a user without rights (root passes every permission check).
  int rc = -1;
  // setpriv switches to nobody and nogroup with no supplementary groups, because root passes
  // permission checks. Running "true" this way first lets the test skip where the switch is not
  // possible.
  const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  RunCommand(asNobody + "true 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "cannot run as nobody here";
  ::chmod(fDir.Path().c_str(), 0755);
  std::string out;
  out = RunCommand(asNobody + kTool + " info " + good + " 2>&1", &rc);
  EXPECT_EQ(rc, 1) << out;
  EXPECT_NE(out.find("cannot read " + good + ": Permission denied"), std::string::npos) << out;
  ::chmod(good.c_str(), 0644);
  out = RunCommand(
      asNobody + kTool + " export " + good + " --out-dir " + fDir.File("pem") + " 2>&1", &rc);
  EXPECT_EQ(rc, 1) << out;
  EXPECT_NE(out.find("cannot create the folder " + fDir.File("pem") + ": Permission denied"),
            std::string::npos)
      << out;
}

TEST_F(SecurityFileToolTest, SelfSignedNamesOnceAndInfoInEnglish) {
  const std::string file = fDir.File("s.wrx");
  std::string out;
  ASSERT_EQ(Tool("selfsigned --cn localhost --key-type ec --out " + file, &out), 0) << out;
  // The names are listed once each: the DNS name plus both loopback addresses.
  EXPECT_NE(out.find("Names: DNS:localhost, IP:127.0.0.1, IP:::1\n"), std::string::npos) << out;

  ASSERT_EQ(Tool("info " + file, &out), 0) << out;
  EXPECT_NE(out.find("Names: DNS:localhost, IP:127.0.0.1, IP:::1\n"), std::string::npos) << out;
  // Validity times are ISO 8601 in UTC with seconds precision and a trailing Z, one per line in
  // this order.
  const std::regex iso(
      "Valid from: \\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z\n"
      "Valid until: \\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z\n");
  EXPECT_TRUE(std::regex_search(out, iso)) << out;
  // The Parts line reports CA "no" because selfsigned makes no CA part. Issuer equals Subject
  // because the certificate signs itself.
  for (const char* label :
       {"File: ", "Parts: certificate yes, key yes, CA no", "Subject: /CN=localhost",
        "Issuer: /CN=localhost", "Serial: ", "SHA-256: "})
    EXPECT_NE(out.find(label), std::string::npos) << label << "\n" << out;
  // The display's own summary lines stay in its words.
  EXPECT_NE(out.find("Vydán : /CN=localhost"), std::string::npos) << out;
  EXPECT_EQ(out.find("PRIVATE KEY"), std::string::npos);

  // An address as the name goes in as an address.
  ASSERT_EQ(Tool("selfsigned --cn 192.168.1.20 --key-type ec --out " + fDir.File("ip.wrx"), &out),
            0)
      << out;
  // An address given as --cn goes in as an IP entry, ahead of the localhost names that are always
  // added.
  EXPECT_NE(out.find("Names: IP:192.168.1.20, DNS:localhost, IP:127.0.0.1, IP:::1\n"),
            std::string::npos)
      << out;
}

TEST_F(SecurityFileToolTest, HelpSaysExportWritesTheKeyAndVersion) {
  std::string out;
  ASSERT_EQ(Tool("--help", &out), 0);
  // The run of spaces pins the wrapped layout of the general help, not only its words.
  EXPECT_NE(out.find("the private key\n              included (in the clear"), std::string::npos)
      << out;
  ASSERT_EQ(Tool("export --help", &out), 0);
  // export --help must warn that the key is written unencrypted, name the 0600 mode and say the
  // folder is created.
  EXPECT_NE(out.find("PRIVATE KEY IN THE CLEAR"), std::string::npos) << out;
  EXPECT_NE(out.find("0600"), std::string::npos) << out;
  EXPECT_NE(out.find("created when missing"), std::string::npos) << out;

  ASSERT_EQ(Tool("--version", &out), 0);
  // regex_match needs the whole output to be the name, a three-part version and a single newline.
  EXPECT_TRUE(std::regex_match(out, std::regex("tavro-secfile [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out;
}

}  // namespace
