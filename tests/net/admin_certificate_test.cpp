// The admin endpoint's own certificate: made once (private file, stable fingerprint), loaded
// afterwards, and a damaged file is reported and left alone rather than replaced.
#include "net/tls/admin_certificate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "common/test_support.h"
#include "net/tls/tls_selfsigned.h"
#include "net/tls/tls_settings.h"

namespace {

using testsupport::RunCommand;
using testsupport::TTempDir;

// Reads the whole file as raw bytes, so a test can show that a refused file keeps exactly its
// content.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AdminCertificate, MadeOnceThenLoadedWithTheSameFingerprint) {
  TTempDir dir;
  const std::string file = dir.File("admin-tls.pem");
  // With no file yet, a certificate is made for this name and written. The later call with another
  // name loads the stored certificate, so the name matters only when the certificate is created.
  const TAdminCertificate made = LoadOrCreateAdminCertificate(file, "pokladna-3");
  EXPECT_TRUE(made.Created);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Only the owner may read or write the file, because it also holds the private key.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The fingerprint is the 32 bytes of SHA-256 written as uppercase hex pairs joined by colons.
  EXPECT_TRUE(std::regex_match(made.Fingerprint, std::regex("([0-9A-F]{2}:){31}[0-9A-F]{2}")))
      << made.Fingerprint;
  // The fingerprint a client computes with the openssl tool is the same.
  EXPECT_EQ(RunCommand("openssl x509 -noout -fingerprint -sha256 -in " + file),
            "sha256 Fingerprint=" + made.Fingerprint + "\n");
  // Both the given name and localhost must appear among the DNS names in subjectAltName.
  EXPECT_NE(RunCommand("openssl x509 -noout -subject -ext subjectAltName -in " + file)
                .find("DNS:pokladna-3, DNS:localhost"),
            std::string::npos);

  const TAdminCertificate loaded = LoadOrCreateAdminCertificate(file, "other-name");
  EXPECT_FALSE(loaded.Created);
  EXPECT_EQ(loaded.Fingerprint, made.Fingerprint);
  EXPECT_EQ(loaded.CertPem, made.CertPem);
  EXPECT_EQ(CertificateFingerprint(loaded.CertPem), made.Fingerprint);
  EXPECT_EQ(CertificateFingerprint("no certificate"), "");
}

TEST(AdminCertificate, DamagedFilesAreReportedAndLeftAlone) {
  TTempDir dir;
  TTlsCertRequest request;
  request.KeyType = tktEcP256;
  const TTlsKeyPair a = MakeTlsCertificate(request);
  const TTlsKeyPair b = MakeTlsCertificate(request);
  struct TCase {
    const char* Name;
    std::string Content;
    std::string Reason;
  };
  // Each case names the reason the error text must contain. A key from another certificate is
  // refused for not belonging, even though a key is present.
  const TCase cases[] = {
      {"empty", "", "holds no certificate"},
      {"garbage", "not a certificate\n", "holds no certificate"},
      {"certificate only", a.CertPem, "holds no private key"},
      {"key only", a.KeyPem, "holds no certificate"},
      {"key of another certificate", a.CertPem + b.KeyPem, "does not belong"},
  };
  for (const TCase& c : cases) {
    const std::string file = dir.File(std::string(c.Name) + ".pem");
    std::ofstream(file, std::ios::binary) << c.Content;
    try {
      LoadOrCreateAdminCertificate(file, "x");
      ADD_FAILURE() << c.Name << ": accepted";
    } catch (const ETlsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos)
          << c.Name << ": " << e.what();
    }
    // After the refusal the file still holds what was written, so nothing replaced it.
    EXPECT_EQ(ReadAll(file), c.Content) << c.Name;
  }
  // A folder that cannot hold it: the reason, nothing half-written.
  std::ofstream(dir.File("plain-file")) << "x";
  // The parent path is a plain file, so the certificate cannot be written there and the call
  // throws.
  EXPECT_THROW(LoadOrCreateAdminCertificate(dir.File("plain-file") + "/admin-tls.pem", "x"),
               ETlsError);
}

}  // namespace
