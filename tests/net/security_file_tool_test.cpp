// tavro-secfile as users run it: the real executable from the build folder.
#include <gtest/gtest.h>

#include "http_test_support.h"

using namespace httptest;

namespace {

const std::string kTool = std::string(TAVRO_BUILD_DIR) + "/tavro-secfile";

int Tool(const std::string& args, std::string* out = nullptr) {
  int rc = -1;
  std::string text = RunCommand(kTool + " " + args + " 2>&1", &rc);
  if (out) *out = text;
  return rc;
}

class SecurityFileToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTool)) GTEST_SKIP() << "tavro-secfile not built";
  }
  TTempDir fDir;
};

TEST_F(SecurityFileToolTest, SelfSignedFileServesHttps) {
  const std::string file = fDir.File("qpxwsbnc_qcsfcw.wrx");
  std::string out;
  ASSERT_EQ(Tool("selfsigned --cn display1 --key-type ec --out " + ShellQuote(file), &out), 0)
      << out;
  EXPECT_NE(out.find("SHA-256: "), std::string::npos);
  EXPECT_EQ(out.find("PRIVATE KEY"), std::string::npos);

  THandlerLog log;
  TSCServerHTTP srv;
  SetupDisplayServer(srv, file, log);
  std::string err;
  ASSERT_TRUE(srv.SetSCServerActiveEx(true, false, err)) << err;
  EXPECT_EQ(Curl(srv.BoundPort(), "/tavrodisplay/v2/",
                 BearerHeader(MakeBearerToken(kAccessCode)) + " --data-binary x")
                .status,
            200);

  ASSERT_EQ(Tool("info " + ShellQuote(file), &out), 0) << out;
  EXPECT_NE(out.find("Vydán : /CN=display1"), std::string::npos) << out;
  EXPECT_EQ(out.find("PRIVATE KEY"), std::string::npos);
}

TEST_F(SecurityFileToolTest, CreateExportRoundTrip) {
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
  fs::create_directory(fDir.File("pem"));
  ASSERT_EQ(Tool("export " + file + " --out-dir " + fDir.File("pem"), &out), 0) << out;
  EXPECT_EQ(ReadText(fDir.File("pem/cert.pem")), ServerPair().CertPem);
  EXPECT_EQ(ReadText(fDir.File("pem/key.pem")), ServerPair().KeyPem);
  EXPECT_FALSE(fs::exists(fDir.File("pem/ca.pem")));
  EXPECT_EQ(Tool("export " + file + " --out-dir " + fDir.File("pem")), 1);  // files exist
  EXPECT_EQ(Tool("export " + file + " --out-dir " + fDir.File("pem") + " --force"), 0);
}

TEST_F(SecurityFileToolTest, UsageAndFailureExitCodes) {
  struct TCase {
    std::string args;
    int rc;
  };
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
      {"export", 2},
      {"info", 2},
      {"create --cert " + fDir.File("none.pem") + " --key " + fDir.File("none.pem") + " --out " +
           fDir.File("o.wrx"),
       1},
      {"info " + fDir.File("none.wrx"), 1},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Tool(c.args, &out), c.rc) << c.args << "\n" << out;
  }
  std::string out;
  Tool("create --cert " + fDir.File("none.pem") + " --key x --out " + fDir.File("o.wrx"), &out);
  EXPECT_NE(out.find("Certificate not found " + fDir.File("none.pem")), std::string::npos) << out;
}

}  // namespace
