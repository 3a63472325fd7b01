// The TLS server context built from the security file, and the certificate summary.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "http_test_support.h"
#include "net/net_test_util.h"
#include "net/tls/security_file_summary.h"
#include "net/tls/tls_context_internal.h"

using namespace httptest;

namespace {

struct THandshake {
  bool ok = false;
  std::string sidCtx;
  int peerChainLength = 0;
};

// Client and server over a memory BIO pair; no sockets needed for context checks.
THandshake MemHandshake(SSL_CTX* server) {
  THandshake r;
  SSL_CTX* cctx = SSL_CTX_new(TLS_client_method());
  SSL* c = SSL_new(cctx);
  SSL* s = SSL_new(server);
  BIO *b1 = nullptr, *b2 = nullptr;
  BIO_new_bio_pair(&b1, 0, &b2, 0);
  SSL_set_bio(c, b1, b1);
  SSL_set_bio(s, b2, b2);
  SSL_set_connect_state(c);
  SSL_set_accept_state(s);
  for (int i = 0; i < 50; ++i) {
    int rc = SSL_do_handshake(c), rs = SSL_do_handshake(s);
    if (rc == 1 && rs == 1) {
      r.ok = true;
      break;
    }
    int ec = SSL_get_error(c, rc), es = SSL_get_error(s, rs);
    auto pending = [](int e) { return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE; };
    if ((rc != 1 && !pending(ec)) || (rs != 1 && !pending(es))) break;
  }
  if (r.ok) {
    unsigned int len = 0;
    const unsigned char* id = SSL_SESSION_get0_id_context(SSL_get_session(s), &len);
    r.sidCtx.assign(reinterpret_cast<const char*>(id), len);
    if (STACK_OF(X509)* chain = SSL_get_peer_cert_chain(c)) r.peerChainLength = sk_X509_num(chain);
  }
  SSL_free(c);
  SSL_free(s);
  SSL_CTX_free(cctx);
  ERR_clear_error();
  return r;
}

const TTlsKeyPair& CaPair() {
  static const TTlsKeyPair ca = [] {
    TTlsCertRequest r;
    r.CommonName = "Test CA";
    r.KeyType = tktEcP256;
    r.IsCA = true;
    return MakeTlsCertificate(r);
  }();
  return ca;
}

std::string Sha1Of(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  X509_digest(x, EVP_sha1(), md, &len);
  X509_free(x);
  BIO_free(bio);
  return std::string(reinterpret_cast<char*>(md), len);
}

std::shared_ptr<asio::ssl::context> ContextFor(const std::string& securityFile) {
  TServerSSLRQ settings;
  settings.SecurityXMLFile = securityFile;
  settings.LogSummaryOnInit = false;
  settings.InitSSL();
  return settings.IOHandlerSSL()->CreateContext(settings);
}

std::string WriteRawSecurity(const TTempDir& dir, std::string_view cert, std::string_view key,
                             std::string_view ca = {}) {
  TSecurityXML sx;
  std::string xml;
  sx.SaveSecurity(cert, key, ca, xml);
  const std::string path = dir.File("raw.wrx");
  WriteText(path, xml);
  return path;
}

TEST(TlsContextTest, SessionIdContextFromFirstCaOrDefault) {
  TTempDir dir;
  auto withCa = ContextFor(MakeSecurityFile(dir, ServerPair(), CaPair().CertPem, "a.wrx"));
  THandshake h = MemHandshake(withCa->native_handle());
  ASSERT_TRUE(h.ok);
  EXPECT_EQ(h.sidCtx, Sha1Of(CaPair().CertPem));

  auto withoutCa = ContextFor(MakeSecurityFile(dir, ServerPair(), "", "b.wrx"));
  h = MemHandshake(withoutCa->native_handle());
  ASSERT_TRUE(h.ok);
  EXPECT_EQ(h.sidCtx, std::string(reinterpret_cast<const char*>(kDefaultSessionIdContext), 4));
}

TEST(TlsContextTest, ChainCertificatesAfterTheServerCertificate) {
  TTempDir dir;
  TTlsCertRequest r;
  r.KeyType = tktEcP256;
  r.IssuerCertPem = CaPair().CertPem;
  r.IssuerKeyPem = CaPair().KeyPem;
  const TTlsKeyPair leaf = MakeTlsCertificate(r);
  auto ctx = ContextFor(WriteRawSecurity(dir, leaf.CertPem + CaPair().CertPem, leaf.KeyPem));
  THandshake h = MemHandshake(ctx->native_handle());
  ASSERT_TRUE(h.ok);
  EXPECT_EQ(h.peerChainLength, 2);
}

TEST(TlsContextTest, CertificateAndKeyErrors) {
  TTempDir dir;
  const TTlsKeyPair other = [] {
    TTlsCertRequest r;
    r.KeyType = tktEcP256;
    return MakeTlsCertificate(r);
  }();
  struct TCase {
    std::string cert, key, text;
  };
  const TCase cases[] = {
      {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", ServerPair().KeyPem,
       "SSLErrorCodes:173:7"},
      {"garbage", ServerPair().KeyPem, "SSLErrorCodes:173:7"},
      {ServerPair().CertPem, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n",
       "SSLErrorCodes:176:9"},
      {ServerPair().CertPem, other.KeyPem, "SSLErrorCodes:176:9"},  // key of another cert
  };
  for (const auto& c : cases) {
    try {
      ContextFor(WriteRawSecurity(dir, c.cert, c.key));
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ETlsError& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

TEST(TlsContextTest, MissingOrBrokenFileLoadsNothing) {
  TTempDir dir;
  WriteText(dir.File("broken.wrx"), "<security><data");
  WriteText(dir.File("other.wrx"), "<other/>");
  for (const std::string& path :
       {dir.File("none.wrx"), dir.File("broken.wrx"), dir.File("other.wrx")}) {
    auto ctx = ContextFor(path);  // does not raise
    EXPECT_FALSE(MemHandshake(ctx->native_handle()).ok) << path;
  }
}

TEST(TlsContextTest, CipherLists) {
  EXPECT_EQ(ServerSSLCipherList(sscDefault), "");
  EXPECT_EQ(ServerSSLCipherList(sscTLS12ECDHAESGCM), "ECDH+AESGCM:DH+AESGCM");
  EXPECT_EQ(ServerSSLCipherList(sscTLS12ECDHAAndRSAAndSHA),
            "ECDH+AESGCM:DH+AESGCM:ECDH+AES256:DH+AES256:ECDH+AES128:DH+AES:RSA+AESGCM:RSA+AES:"
            "!aNULL:!MD5:!DSS");
  TTempDir dir;
  for (auto c :
       {sscTLS12ECDHAESGCM, sscTLS12ECDHANoRSA, sscTLS12ECDHAAndRSA, sscTLS12ECDHAAndRSAAndSHA}) {
    TServerSSLRQ settings;
    settings.SecurityXMLFile = MakeSecurityFile(dir, ServerPair());
    settings.SSLCiphersRQ = c;
    settings.InitSSL();
    EXPECT_TRUE(MemHandshake(settings.IOHandlerSSL()->CreateContext(settings)->native_handle()).ok);
  }
}

TEST(TlsContextTest, CheckSecurityXml) {
  TTempDir dir;
  TServerSSLRQ s;
  EXPECT_THROW(s.CheckSecurityXML("", "", "", "", true, false), ETlsError);
  s.SecurityXMLFile = dir.File("made.wrx");
  EXPECT_THROW(s.CheckSecurityXML(dir.File("c.pem"), dir.File("k.pem"), dir.File("ca.pem"), "d",
                                  true, false),
               ETlsError);  // PEM files missing: cannot be made
  WriteText(dir.File("c.pem"), ServerPair().CertPem);
  WriteText(dir.File("k.pem"), ServerPair().KeyPem);
  WriteText(dir.File("ca.pem"), CaPair().CertPem);
  EXPECT_FALSE(s.CheckSecurityXML(dir.File("c.pem"), dir.File("k.pem"), dir.File("ca.pem"), "d",
                                  true, false));
  EXPECT_TRUE(fs::exists(s.SecurityXMLFile));
  EXPECT_TRUE(s.CheckSecurityXML("", "", "", "", false, false));
}

// --- certificate summary ---

TTlsKeyPair CertValidFor(int64_t secondsLeft) {
  TTlsCertRequest r;
  r.KeyType = tktEcP256;
  r.NotBeforeOffsetSec = -40 * 86400LL;
  r.NotAfterOffsetSec = secondsLeft;
  return MakeTlsCertificate(r);
}

TEST(CertificateSummaryTest, Texts) {
  TTempDir dir;
  const std::time_t now = std::time(nullptr);

  auto ok = SecurityFileCertificateSummary(
      MakeSecurityFile(dir, CertValidFor(100 * 86400LL), "", "ok.wrx"), now);
  EXPECT_TRUE(ok.AllValid);
  EXPECT_EQ(ok.Text.rfind("Vydán : /CN=TavroDisplay\r\nPlatnost : ", 0), 0u) << ok.Text;

  auto soon = SecurityFileCertificateSummary(
      MakeSecurityFile(dir, CertValidFor(10 * 86400LL + 5 * 3600), "", "soon.wrx"), now);
  EXPECT_FALSE(soon.AllValid);
  EXPECT_EQ(soon.Text.rfind("BLÍŽÍ SE KONEC PLATNOSTI CERTIFIKÁTU,\r\nDO KONCE ZBÝVÁ 10 DNŮ.\r\n"
                            "Aktualizujte certifikát nebo se obraťte na dodavatele.\r\nVydán : ",
                            0),
            0u)
      << soon.Text;

  auto expired = SecurityFileCertificateSummary(
      MakeSecurityFile(dir, CertValidFor(-86400), "", "old.wrx"), now);
  EXPECT_FALSE(expired.AllValid);
  EXPECT_EQ(expired.Text.rfind("CERTIFIKÁT NENÍ PLATNÝ!!!\r\nVydán : ", 0), 0u) << expired.Text;

  auto missing = SecurityFileCertificateSummary(dir.File("none.wrx"), now);
  EXPECT_FALSE(missing.AllValid);
  EXPECT_EQ(missing.Text, "Soubor nebyl nalezen " + dir.File("none.wrx"));

  WriteText(dir.File("bad.wrx"), "not xml <");
  auto bad = SecurityFileCertificateSummary(dir.File("bad.wrx"), now);
  EXPECT_EQ(bad.Text, "Nelze načíst " + dir.File("bad.wrx"));
}

// The server starts with an expiring or expired certificate and logs why.
TEST(CertificateSummaryTest, ServerLogsSummaryAndStillStarts) {
  struct TCase {
    int64_t secondsLeft;
    std::vector<std::string> parts;
    int32_t errNr;
  };
  const TCase cases[] = {
      {10 * 86400LL + 3 * 3600,
       {"BLÍŽÍ SE KONEC PLATNOSTI CERTIFIKÁTU", "DO KONCE ZBÝVÁ 10 DNŮ."},
       4},
      {-3600, {"CERTIFIKÁT NENÍ PLATNÝ!!!"}, 4},
      {200 * 86400LL, {"Certificate Info:Vydán : "}, 1},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    THandlerLog log;
    TNetworkLoop loop;
    TSCServerHTTP srv(loop);
    SetupDisplayServer(srv, MakeSecurityFile(dir, CertValidFor(c.secondsLeft)), log);
    nettest::TLogRecorder rec;
    srv.OnLog = rec.Proc();
    std::string err;
    ASSERT_TRUE(srv.SetSCServerActiveEx(true, false, err)) << err;
    for (const auto& p : c.parts) EXPECT_TRUE(rec.Contains(p, c.errNr)) << rec.All();
    // Handshakes still work (the client does not verify).
    EXPECT_EQ(Curl(srv.BoundPort(), "/", BearerHeader(MakeBearerToken(kAccessCode))).status, 200);
  }
}

}  // namespace

namespace {

TEST(TlsContextTest, TraditionalRsaKeyFromSecurityFileHandshakes) {
  TTempDir dir;
  TTlsCertRequest r;
  r.KeyType = tktRsa2048;
  const TTlsKeyPair rsa = MakeTlsCertificate(r);
  WriteText(dir.File("c.pem"), rsa.CertPem);
  WriteText(dir.File("k.pem"), ToTraditionalKeyPem(rsa.KeyPem));
  TSecurityXML sx;
  sx.SaveSecurityFromFiles(dir.File("c.pem"), dir.File("k.pem"), "", dir.File("rsa.wrx"), false);
  EXPECT_TRUE(MemHandshake(ContextFor(dir.File("rsa.wrx"))->native_handle()).ok);
}

}  // namespace
