// The admin endpoint over real HTTPS (curl, the openssl tool) on loopback: it starts only
// with a password, speaks TLS with the admin certificate or the display's security file, and
// answers log-in, calls and refusals in its own order.
#include "net/admin/admin_server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http_test_support.h"
#include "infra/secure/admin_password.h"
#include "net/network_loop.h"
#include "net/tls/admin_certificate.h"

namespace {

using namespace httptest;

// A password with spaces and a non-ASCII letter, sent over a real TLS connection.
const std::string kPassword = "správce pokladen 9";

// The HTTP status and body of one curl call, split apart from curl's output.
struct TCurlBody {
  int Status = 0;
  std::string Body;
};

// curl verifying the server against `caFile` (empty: -k), the body kept.
TCurlBody CurlBody(uint16_t port, const std::string& path, const std::string& caFile,
                   const std::string& extra = "") {
  // -w appends a newline and the HTTP status after the body. The URL and file names are
  // shell-quoted because the command runs through a shell.
  const std::string cmd = "curl -s --max-time 20 " +
                          (caFile.empty() ? std::string("-k") : "--cacert " + ShellQuote(caFile)) +
                          " -w '\\n%{http_code}' " + extra + " " +
                          ShellQuote("https://127.0.0.1:" + std::to_string(port) + path) +
                          " 2>/dev/null";
  const std::string out = RunCommand(cmd);
  // The status follows the last newline and the body is everything before it. Without a newline,
  // the whole output is read as the status, and atoi gives 0 for text that is not a number.
  const size_t nl = out.rfind('\n');
  return {std::atoi(out.c_str() + (nl == std::string::npos ? 0 : nl + 1)),
          nl == std::string::npos ? std::string() : out.substr(0, nl)};
}

class AdminServerTest : public ::testing::Test {
 protected:
  // The router reads the hash through fHash, so tests can set the password after the server has
  // been built. No log function is given.
  AdminServerTest() : fServer(fLoop, TAdminRouter::TOptions{[this] { return fHash; }, nullptr}) {
    fServer.Router().Add("/admin/status", THTTPCommandTypes{hcGET}, true,
                         [](THttpRequest, TAdminRouter::TAnswerFn answer) {
                           answer(TAdminRouter::Json(200, R"({"server":"running"})"));
                         });
  }
  bool Start(const std::string& securityFile, const std::string& pem, std::string& error) {
    TAdminServer::TConfig config;
    config.ListenAddress = "127.0.0.1";
    config.SecurityFile = securityFile;
    config.PemFile = pem;
    return fServer.Start(config, error);
  }

  TTempDir fDir;
  TNetworkLoop fLoop;
  std::string fHash;
  // fServer is declared after fLoop and fHash, so it is built after them and destroyed before
  // them; it uses the loop, and its getter reads fHash.
  TAdminServer fServer;
};

TEST_F(AdminServerTest, NoPasswordNoListener) {
  const std::string pem = fDir.File("admin-tls.pem");
  LoadOrCreateAdminCertificate(pem, "localhost");
  std::string error;
  // With an empty hash, Start fails with a reason and the server stays inactive, even though a
  // certificate file exists.
  EXPECT_FALSE(Start("", pem, error));
  EXPECT_NE(error.find("no admin password is set"), std::string::npos) << error;
  EXPECT_FALSE(fServer.Active());
}

TEST_F(AdminServerTest, LogInAndCallsOverHttpsWithTheAdminCertificate) {
  const std::string pem = fDir.File("admin-tls.pem");
  const TAdminCertificate cert = LoadOrCreateAdminCertificate(pem, "localhost");
  fHash = HashAdminPassword(kPassword);
  std::string error;
  ASSERT_TRUE(Start("", pem, error)) << error;
  const uint16_t port = fServer.BoundPort();

  // The certificate checks out against itself (127.0.0.1 is among its names).
  const TCurlBody login = CurlBody(port, "/admin/login", pem,
                                   "-X POST -H 'Content-Type: application/json' --data-binary " +
                                       ShellQuote(nlohmann::json{{"password", kPassword}}.dump()));
  ASSERT_EQ(login.Status, 200) << login.Body;
  // The token from the JSON body is sent back as a bearer header in the later calls.
  const std::string token = nlohmann::json::parse(login.Body)["token"].get<std::string>();

  EXPECT_EQ(CurlBody(port, "/admin/status", pem, BearerHeader(token)).Body,
            R"({"server":"running"})");
  // Curl keeps the response headers, so the test can check the WWW-Authenticate value on the
  // refusal.
  const TCurlResult anonymous = Curl(port, "/admin/status", "");
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_NE(anonymous.headers.find("WWW-Authenticate: Bearer"), std::string::npos)
      << anonymous.headers;
  EXPECT_EQ(Curl(port, "/admin/status", "-X PUT " + BearerHeader(token)).status, 405);
  EXPECT_EQ(Curl(port, "/admin/nothing", BearerHeader(token)).status, 404);
  // The document endpoint is not here.
  EXPECT_EQ(Curl(port, "/tavrodisplay/v2/", "-X POST " + BearerHeader(token)).status, 404);
  EXPECT_EQ(
      Curl(port, "/admin/login", "-X POST --data-binary '{\"password\":\"wrong one!\"}'").status,
      401);

  // What a client pins is what the server presents.
  EXPECT_EQ(RunCommand("openssl s_client -connect 127.0.0.1:" + std::to_string(port) +
                       " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256"),
            "sha256 Fingerprint=" + cert.Fingerprint + "\n");
  // After Stop no one accepts the connection, so curl itself fails with a non-zero exit code
  // instead of returning an HTTP status.
  fServer.Stop();
  EXPECT_FALSE(fServer.Active());
  EXPECT_NE(Curl(port, "/admin/status", "").exitCode, 0);  // nobody listens
}

TEST_F(AdminServerTest, TheDisplaysSecurityFileWinsOverTheAdminCertificate) {
  const std::string securityFile = MakeSecurityFile(fDir, ServerPair(), "");
  const std::string pem = fDir.File("admin-tls.pem");
  LoadOrCreateAdminCertificate(pem, "localhost");
  fHash = HashAdminPassword(kPassword);
  std::string error;
  ASSERT_TRUE(Start(securityFile, pem, error)) << error;
  // The certificate presented in the TLS handshake is compared by its SHA-256 fingerprint with the
  // server pair from the security file.
  EXPECT_EQ(
      RunCommand("openssl s_client -connect 127.0.0.1:" + std::to_string(fServer.BoundPort()) +
                 " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256"),
      "sha256 Fingerprint=" + CertificateFingerprint(ServerPair().CertPem) + "\n");
}

}  // namespace
