// tavro-send's admin client against a real admin endpoint on loopback: the display's
// certificate is pinned on first contact and a changed one is refused with both fingerprints
// before the password is sent; a CA file verifies instead of pinning.
#include "send_admin_client.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/test_support.h"
#include "infra/secure/admin_password.h"
#include "net/admin/admin_server.h"
#include "net/network_loop.h"
#include "net/tls/admin_certificate.h"

namespace {

using testsupport::TTempDir;

const std::string kPassword = "heslo správce 1";

class SendAdminClientTest : public ::testing::Test {
 protected:
  SendAdminClientTest() : fServer(fLoop, TAdminRouter::TOptions{[this] { return fHash; }, {}}) {
    fHash = HashAdminPassword(kPassword);
    fServer.Router().Add("/admin/status", THTTPCommandTypes{hcGET}, true,
                         [](THttpRequest, TAdminRouter::TAnswerFn answer) {
                           answer(TAdminRouter::Json(200, R"({"server":"running"})"));
                         });
  }
  // (Re)starts the endpoint with the certificate in `pem` (made when missing).
  void StartWith(const std::string& pem) {
    fCert = LoadOrCreateAdminCertificate(pem, "localhost");
    TAdminServer::TConfig config;
    config.ListenAddress = "127.0.0.1";
    config.Port = fPort;
    config.PemFile = pem;
    std::string error;
    ASSERT_TRUE(fServer.Start(config, error)) << error;
    fPort = fServer.BoundPort();
  }
  TAdminTarget Target() const {
    TAdminTarget t;
    t.host = "127.0.0.1";
    t.port = fPort;
    t.knownDisplaysFile = fDir.File("config/tavro-send/known-displays");
    return t;
  }

  TTempDir fDir;
  TNetworkLoop fLoop;
  std::string fHash;
  TAdminServer fServer;
  TAdminCertificate fCert;
  uint16_t fPort = 0;
};

TEST_F(SendAdminClientTest, PinnedOnFirstContactAndRefusedWhenTheCertificateChanges) {
  StartWith(fDir.File("first.pem"));
  TAdminClient first(Target());
  const std::string token = first.LogIn(kPassword);
  EXPECT_NE(first.Note().find("pinned 127.0.0.1:" + std::to_string(fPort) + " SHA256 " +
                              fCert.Fingerprint),
            std::string::npos)
      << first.Note();
  EXPECT_EQ(first.Request("GET", "/admin/status", "", token).body, R"({"server":"running"})");

  // Known now: nothing new to say.
  TAdminClient again(Target());
  EXPECT_EQ(again.Request("GET", "/admin/status", "", token).status, 200);
  EXPECT_EQ(again.Note(), "");

  // The same address with another certificate: refused, both fingerprints shown.
  const std::string pinned = fCert.Fingerprint;
  fServer.Stop();
  StartWith(fDir.File("second.pem"));
  TAdminClient changed(Target());
  try {
    changed.LogIn(kPassword);
    ADD_FAILURE() << "a changed certificate was accepted";
  } catch (const ESendTls& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("certificate changed"), std::string::npos) << what;
    EXPECT_NE(what.find("pinned:    " + pinned), std::string::npos) << what;
    EXPECT_NE(what.find("presented: " + fCert.Fingerprint), std::string::npos) << what;
  }
  std::ifstream pins(Target().knownDisplaysFile);
  std::string text((std::istreambuf_iterator<char>(pins)), {});
  EXPECT_EQ(text, "127.0.0.1:" + std::to_string(fPort) + " " + pinned + "\n");

  // A CA file (here the certificate itself) verifies instead; --insecure checks nothing.
  TAdminTarget withCa = Target();
  withCa.caCertFile = fDir.File("second.pem");
  EXPECT_NO_THROW(TAdminClient(withCa).LogIn(kPassword));
  TAdminTarget insecure = Target();
  insecure.insecure = true;
  EXPECT_NO_THROW(TAdminClient(insecure).LogIn(kPassword));
  withCa.caCertFile = fDir.File("first.pem");
  EXPECT_THROW(TAdminClient(withCa).LogIn(kPassword), ESendTls);
}

TEST_F(SendAdminClientTest, RefusedLogInSaysWhy) {
  StartWith(fDir.File("admin.pem"));
  TAdminClient client(Target());
  try {
    client.LogIn("not the password");
    ADD_FAILURE() << "accepted";
  } catch (const ESendNetwork& e) {
    EXPECT_NE(std::string(e.what()).find("log-in refused: wrong password"), std::string::npos)
        << e.what();
  }
}

}  // namespace
