// tavro-send against the real display program: both executables run as processes, the
// display on the offscreen platform in a private folder, talking over 127.0.0.1 only. What
// the display shows is read from its log ("Display: ..." and "Items: ..." at level 9).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "display_process.h"
#include "infra/secure/secured_text.h"
#include "net/tls/security_file.h"
#include "tools/send_test_tls.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kBuildDir = TAVRO_BUILD_DIR;
const std::string kCode = "123-456";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs build/tavro-send with the arguments; bounded to 30 s.
TToolResult RunSend(const std::vector<std::string>& args, const fs::path& scratch) {
  fs::path outFile = scratch / "send.out", errFile = scratch / "send.err";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    std::string exe = kBuildDir + "/tavro-send";
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  TToolResult r;
  int status = 0;
  auto deadline = Clock::now() + 30s;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "tavro-send did not finish";
      return r;
    }
    std::this_thread::sleep_for(10ms);
  }
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(outFile);
  r.err = ReadFile(errFile);
  return r;
}

// The display program (shared e2e helper) set up for one server mode, with the access code
// in its settings and, for HTTPS, a security file with the test certificate.
class TDisplayUnderTest {
 public:
  TDisplayUnderTest(const std::string& mode, uint16_t port, const TTestCert* cert)
      : fPort(port), fDiscPort(display_e2e::FreeUdpPort()) {
    std::ofstream(fProc.SettingsDir() / "TavroDisplay.ini")
        << "[Settings]\r\nServerMode=" << mode << "\r\nServerPort=" << port
        << "\r\nSecuredHash=" << SecuredTextEncode(kCode) << "\r\n\r\n[General]\r\n"
        << "LogToFileLevel=9\r\n";
    if (cert) {
      std::string xml;
      TSecurityXML().SaveSecurity(cert->certPem, cert->keyPem, "", xml);
      std::ofstream(fProc.SettingsDir() / std::string(kSecurityFileName)) << xml;
    }
    // The command line repeats the ini file's server settings: either is enough.
    fProc.Start({"-discport=" + std::to_string(fDiscPort), "-mode=" + mode,
                 "-port=" + std::to_string(port), "-code=" + kCode});
  }

  // The display announces itself only once its data server runs: discovery is the
  // readiness check. Bounded to 60 s.
  bool WaitReady() {
    auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
      TToolResult r = Send({"discover", "--to", "127.0.0.1", "--port", std::to_string(fDiscPort),
                            "--timeout", "0.5"});
      if (r.exitCode == 0) return true;
      if (!fProc.Running()) {
        ADD_FAILURE() << "display ended early:\n" << fProc.LogText();
        return false;
      }
    }
    ADD_FAILURE() << "display never answered discovery:\n" << fProc.LogText();
    return false;
  }

  TToolResult Send(const std::vector<std::string>& args) { return RunSend(args, fProc.Dir()); }

  // Waits (bounded) until the log holds the text; with `fresh`, only an occurrence that was
  // not there when Mark() was last called counts.
  bool WaitLog(const std::string& text, bool fresh = false) {
    size_t before = fresh ? fMarkCounts[text] : 0;
    auto deadline = Clock::now() + 15s;
    while (Clock::now() < deadline) {
      if (fProc.CountInLog(text) > before) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  void Mark(const std::string& text) { fMarkCounts[text] = fProc.CountInLog(text); }
  std::string LogText() const { return fProc.LogText(); }
  const fs::path& Dir() const { return fProc.Dir(); }

  std::string Target() const { return "127.0.0.1:" + std::to_string(fPort); }
  uint16_t DiscPort() const { return fDiscPort; }

 private:
  display_e2e::TDisplayProcess fProc;
  uint16_t fPort;
  uint16_t fDiscPort;
  std::map<std::string, size_t> fMarkCounts;
};

bool DisplayBuilt() {
  return fs::exists(kBuildDir + "/TavroDisplay") && fs::exists(kBuildDir + "/tavro-send");
}

#define REQUIRE_DISPLAY() \
  if (!DisplayBuilt()) GTEST_SKIP() << "build/TavroDisplay or tavro-send missing"

// The log holds each shown text as "Display: " or "Items: " followed by the text, its lines
// joined by CR LF.
std::string Shown(const std::string& what, const std::vector<std::string>& lines) {
  std::string s = what + ": ";
  for (size_t i = 0; i < lines.size(); ++i) s += (i ? "\r\n" : "") + lines[i];
  return s;
}

TEST(TavroSendE2E, UdpTextDocumentsAndDiscovery) {
  REQUIRE_DISPLAY();
  uint16_t port = display_e2e::FreeUdpPort();
  TDisplayUnderTest display("udp", port, nullptr);
  ASSERT_TRUE(display.WaitReady());

  // The answer comes from the UI thread, which a slow (sanitizer) build may still keep busy
  // starting the web view right after the server is up.
  TToolResult r = display.Send({"discover", "--to", "127.0.0.1", "--port",
                                std::to_string(display.DiscPort()), "--timeout", "3", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto answers = nlohmann::json::parse(r.out);
  ASSERT_EQ(answers.size(), 1u) << r.out;
  EXPECT_EQ(answers[0]["mode"], "udp");
  EXPECT_EQ(answers[0]["port"], port);
  EXPECT_EQ(answers[0]["address"], "127.0.0.1");

  // Two arguments are the two lines; Czech letters travel in Windows-1250.
  r = display.Send({"text", display.Target(), "Dobrý den", "Celkem 12,50 Kč"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(display.WaitLog(Shown("Display", {"Dobrý den", "Celkem 12,50 Kč"})))
      << display.LogText();

  // One argument is one line: not halved into "Celkem 1" / "25,50 Kč".
  r = display.Send({"text", display.Target(), "Celkem 125,50 Kč"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(display.WaitLog(Shown("Display", {"Celkem 125,50 Kč", ""}))) << display.LogText();

  // Raw pole-display bytes: ESC @ starts over, CR LF splits the lines.
  r = display.Send({"text", "--raw", display.Target(), "\\x1b@OLD\\x1b@RAW LINE\\r\\nSECOND"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(display.WaitLog(Shown("Display", {"RAW LINE", "SECOND"}))) << display.LogText();

  // A document with display lines and item lines.
  r = display.Send({"doc", display.Target(), "--code", kCode, "--line", "Rohlík 2x", "--line",
                    "Celkem 7,80", "--item", "1x Pivo 45,00", "--item", "2x Rohlík 7,80"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(display.WaitLog(Shown("Display", {"Rohlík 2x", "Celkem 7,80"}))) << display.LogText();
  EXPECT_TRUE(display.WaitLog(Shown("Items", {"1x Pivo 45,00", "2x Rohlík 7,80"})))
      << display.LogText();

  // A document with another code is refused on the display band.
  display.Mark("Display: Chybný bezp. kód");
  r = display.Send({"doc", display.Target(), "--code", "999-111", "--line", "X", "--line", "Y"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(display.WaitLog("Display: Chybný bezp. kód", /*fresh=*/true)) << display.LogText();
}

TEST(TavroSendE2E, TcpTextAndDocument) {
  REQUIRE_DISPLAY();
  uint16_t port = display_e2e::FreeTcpPort();
  TDisplayUnderTest display("tcp", port, nullptr);
  ASSERT_TRUE(display.WaitReady());

  TToolResult r = display.Send({"text", "--tcp", display.Target(), "TCP LINE 1", "TCP LINE 2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(display.WaitLog(Shown("Display", {"TCP LINE 1", "TCP LINE 2"}))) << display.LogText();

  r = display.Send({"doc", "--tcp", display.Target(), "--code", kCode, "--line", "TCP doc",
                    "--line", "Čaj 25,00", "--mode", "all", "--item", "A", "--item", "B"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(display.WaitLog(Shown("Display", {"TCP doc", "Čaj 25,00"}))) << display.LogText();
  EXPECT_TRUE(display.WaitLog(Shown("Items", {"A", "B"}))) << display.LogText();

  // Nothing listens on UDP at that port in TCP mode.
  r = display.Send({"text", "--udp", display.Target(), "x"});
  EXPECT_EQ(r.exitCode, 1);
}

TEST(TavroSendE2E, HttpsDocumentWithVerifiedCertificate) {
  REQUIRE_DISPLAY();
  TTestCert cert = MakeTestCert();
  uint16_t port = display_e2e::FreeTcpPort();
  TDisplayUnderTest display("http", port, &cert);
  ASSERT_TRUE(display.WaitReady());
  fs::path ca = display.Dir() / "display-cert.pem";
  std::ofstream(ca) << cert.certPem;

  TToolResult r =
      display.Send({"doc", "--https", "--cacert", ca.string(), display.Target(), "--code", kCode,
                    "--line", "HTTPS", "--line", "ověřeno", "--item", "1x Káva 39,00"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "HTTP 200 OK\n");
  EXPECT_TRUE(display.WaitLog(Shown("Display", {"HTTPS", "ověřeno"}))) << display.LogText();
  EXPECT_TRUE(display.WaitLog(Shown("Items", {"1x Káva 39,00"}))) << display.LogText();

  // Pole text over HTTPS, without certificate checks.
  r = display.Send(
      {"text", "--https", "--insecure", "--code", kCode, display.Target(), "PLAIN", "OVER HTTPS"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(display.WaitLog(Shown("Display", {"PLAIN", "OVER HTTPS"}))) << display.LogText();

  // A token for another code is refused by the server: 401, exit code 1.
  r = display.Send({"doc", "--https", "--insecure", display.Target(), "--code", "321-654", "--line",
                    "A", "--line", "B"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "HTTP 401 Unauthorized\n");

  // The system CA store does not know the display's self-signed certificate.
  r = display.Send({"doc", "--https", display.Target(), "--code", kCode, "--line", "A"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("TLS handshake failed"), std::string::npos) << r.err;
}

}  // namespace
