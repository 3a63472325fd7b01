// Writing and reading the security file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <pugixml.hpp>

#include "http_test_support.h"
#include "infra/text/code_page.h"
#include "net/tls/security_file.h"
#include "net/tls/security_file_summary.h"

using namespace httptest;

namespace {

unsigned FileMode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

std::string Decoded(const std::string& file, std::string_view type) {
  auto text = ReadSecurityFileText(file);
  std::string out;
  if (text && TSecurityXML::GetDecodedSecurityData(*text, type, out)) return out;
  return "<missing>";
}

class SecurityFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(fDir.File("c.pem"), "Bag Attributes: x\n" + ServerPair().CertPem + CaPair().CertPem);
    WriteText(fDir.File("k.pem"), ServerPair().KeyPem);
    WriteText(fDir.File("ca.pem"), "subject=/CN=ca\n" + CaPair().CertPem + "trailing\n");
  }
  static const TTlsKeyPair& CaPair() {
    static const TTlsKeyPair ca = [] {
      TTlsCertRequest r;
      r.CommonName = "Test CA";
      r.KeyType = tktEcP256;
      r.IsCA = true;
      return MakeTlsCertificate(r);
    }();
    return ca;
  }
  TTempDir fDir;
};

TEST_F(SecurityFileTest, WrittenFromPemFilesAndReadBack) {
  TSecurityXML sx;
  sx.SecurityXmlDescription = "Pokladna \"1\" – šířka";
  const std::string out = fDir.File("sec.wrx");
  sx.SaveSecurityFromFiles(fDir.File("c.pem"), fDir.File("k.pem"), fDir.File("ca.pem"), out, false);

  EXPECT_EQ(FileMode(out), 0600u);
  const std::string raw = ReadText(out);
  EXPECT_EQ(raw.rfind("<security type=\"base\" description=\"", 0), 0u) << raw.substr(0, 80);
  EXPECT_EQ(raw.find("<?xml"), std::string::npos);
  EXPECT_EQ(raw.find("BEGIN"), std::string::npos);  // nothing stored in the clear
  // The description is 7-bit with character references, so any XML parser reads the file
  // (it has no declaration: a parser takes it for UTF-8).
  EXPECT_NE(raw.find("&#353;&#237;&#345;ka"), std::string::npos) << raw.substr(0, 120);
  for (unsigned char c : raw) ASSERT_LT(c, 0x80);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(raw.data(), raw.size(), pugi::parse_default, pugi::encoding_utf8));
  EXPECT_EQ(std::string(doc.child("security").attribute("description").value()),
            "Pokladna \"1\" – šířka");

  EXPECT_EQ(Decoded(out, "security1"), ServerPair().CertPem);  // first block only
  EXPECT_EQ(Decoded(out, "security2"), ServerPair().KeyPem);
  EXPECT_EQ(Decoded(out, "security3"), CaPair().CertPem);  // from first to last "-----"
  EXPECT_TRUE(fs::exists(fDir.File("k.pem")));
}

// A file an editor saved again as UTF-16 (or UTF-8 with a byte order mark) still reads.
TEST_F(SecurityFileTest, ReadsUtf16AndUtf8WithByteOrderMark) {
  TSecurityXML sx;
  sx.SecurityXmlDescription = "Čaj";
  const std::string out = fDir.File("sec.wrx");
  sx.SaveSecurityFromFiles(fDir.File("c.pem"), fDir.File("k.pem"), "", out, false);
  const std::string ascii = ReadText(out);
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (char c : ascii) {
    le += c;
    le += '\0';
    be += '\0';
    be += c;
  }
  for (const auto& [name, bytes] :
       {std::pair{"utf16le", le}, {"utf16be", be}, {"utf8bom", "\xEF\xBB\xBF" + ascii}}) {
    WriteText(out, bytes);
    EXPECT_EQ(Decoded(out, "security1"), ServerPair().CertPem) << name;
    EXPECT_EQ(Decoded(out, "security2"), ServerPair().KeyPem) << name;
  }
  WriteText(out, le.substr(0, le.size() - 1));  // odd byte count: unreadable, not garbage
  EXPECT_FALSE(ReadSecurityFileText(out).has_value());
}

TEST_F(SecurityFileTest, ElementsInOrderAndOptionalParts) {
  TSecurityXML sx;
  std::string xml;
  sx.SaveSecurity("CERT", "KEY", "", xml);
  EXPECT_EQ(xml.rfind("<security type=\"base\"><data type=\"security1\"><part1>", 0), 0u);
  EXPECT_LT(xml.find("security1"), xml.find("security2"));
  EXPECT_EQ(xml.find("security3"), std::string::npos);
  std::string out;
  EXPECT_TRUE(TSecurityXML::GetDecodedSecurityData(xml, "SECURITY2", out));
  EXPECT_EQ(out, "KEY");
  EXPECT_FALSE(TSecurityXML::GetDecodedSecurityData(xml, "security3", out));
  EXPECT_TRUE(TSecurityXML::GetEncodedSecurityData(xml, "security1", out));
  EXPECT_EQ(out.rfind("<data type=\"security1\">", 0), 0u);
}

TEST_F(SecurityFileTest, WritingErrors) {
  TSecurityXML sx;
  const std::string out = fDir.File("x.wrx");
  const std::string missing = fDir.File("none.pem");
  struct TCase {
    std::string cert, key, ca, target, message;
  };
  const TCase cases[] = {
      {fDir.File("c.pem"), "", "", "", "Security XML not defined"},
      {"", "", "", out, "certifcate not defined"},
      {missing, "", "", out, "Certificate not found " + missing},
      {"", missing, "", out, "Certificate key not found " + missing},
      {"", "", missing, out, "CA Certificate not found " + missing},
      {fDir.File("c.pem"), "", "", fDir.File("no/such/dir/x.wrx"), "Cannot create security XML"},
  };
  for (const auto& c : cases) {
    try {
      sx.SaveSecurityFromFiles(c.cert, c.key, c.ca, c.target, false);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const ESecurityXML& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(SecurityFileTest, TraditionalRsaKeyIsStoredWhole) {
  TTlsCertRequest r;
  r.KeyType = tktRsa2048;
  const TTlsKeyPair rsa = MakeTlsCertificate(r);
  const std::string traditional = ToTraditionalKeyPem(rsa.KeyPem);
  ASSERT_NE(traditional.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
  WriteText(fDir.File("rsa.pem"), traditional);
  WriteText(fDir.File("rsacert.pem"), rsa.CertPem);
  TSecurityXML sx;
  const std::string out = fDir.File("rsa.wrx");
  sx.SaveSecurityFromFiles(fDir.File("rsacert.pem"), fDir.File("rsa.pem"), "", out, false);
  EXPECT_EQ(Decoded(out, "security2"), traditional);
}

TEST_F(SecurityFileTest, DeleteAfterAndExistingFileTightened) {
  const std::string out = fDir.File("sec.wrx");
  WriteText(out, "old");
  chmod(out.c_str(), 0644);
  TSecurityXML sx;
  sx.SaveSecurityFromFiles(fDir.File("c.pem"), fDir.File("k.pem"), "", out, true);
  EXPECT_EQ(FileMode(out), 0600u);
  EXPECT_FALSE(fs::exists(fDir.File("c.pem")));
  EXPECT_FALSE(fs::exists(fDir.File("k.pem")));
  EXPECT_TRUE(fs::exists(fDir.File("ca.pem")));  // not named, not touched
  EXPECT_EQ(Decoded(out, "security3"), "<missing>");
}

TEST_F(SecurityFileTest, ExportToPemFiles) {
  const std::string out = fDir.File("sec.wrx");
  TSecurityXML sx;
  sx.SaveSecurityFromFiles(fDir.File("c.pem"), fDir.File("k.pem"), fDir.File("ca.pem"), out, false);
  const std::string c2 = fDir.File("c2.pem"), k2 = fDir.File("k2.pem"), a2 = fDir.File("a2.pem");
  sx.SaveSecurityToFiles(out, c2, k2, a2, true);
  EXPECT_EQ(ReadText(c2), ServerPair().CertPem);
  EXPECT_EQ(ReadText(k2), ServerPair().KeyPem);
  EXPECT_EQ(ReadText(a2), CaPair().CertPem);
  EXPECT_EQ(FileMode(k2), 0600u);

  WriteText(c2, "keep");
  fs::remove(k2);
  try {
    sx.SaveSecurityToFiles(out, c2, k2, a2, true);
    ADD_FAILURE() << "existing target not refused";
  } catch (const ESecurityXML& e) {
    EXPECT_EQ(std::string(e.what()), "Destination file " + c2 + " exists");
  }
  EXPECT_EQ(ReadText(c2), "keep");
  EXPECT_FALSE(fs::exists(k2));  // nothing written before the refusal
  sx.SaveSecurityToFiles(out, c2, k2, a2, false);
  EXPECT_EQ(ReadText(c2), ServerPair().CertPem);
}

TEST_F(SecurityFileTest, ExtractionRules) {
  EXPECT_EQ(ExtractFirstCertificatePem("no marker"), "no marker");
  EXPECT_EQ(ExtractPkcs8KeyPem("x-----BEGIN PRIVATE KEY-----\nAA\n-----END PRIVATE KEY-----y"),
            "-----BEGIN PRIVATE KEY-----\nAA\n-----END PRIVATE KEY-----\n");
  EXPECT_EQ(ExtractCaPem("a -----X----- b -----Y----- c"), "-----X----- b -----Y-----\n");
}

}  // namespace
