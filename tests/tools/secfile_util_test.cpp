// tavro-secfile's helpers: which names a certificate may be issued to, its subject
// alternative names, dates, and file errors that say why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/test_support.h"
#include "net/tls/tls_selfsigned.h"
#include "secfile_util.h"

namespace {

namespace fs = std::filesystem;

// Each name is checked against both predicates. A 63-character label passes and a 64-character one
// fails. The long names add up as 63+1+63+1+63+1+61 = 253, which passes, while one more character
// fails. Underscores, non-ASCII letters, wildcards, bracketed IPv6 and an out-of-range octet fail
// both checks.
TEST(SecfileNames, HostNamesAndAddresses) {
  struct Case {
    std::string name;
    bool host;
    bool ip;
  };
  const Case cases[] = {
      {"pos2", true, false},
      {"POS-2.shop.local", true, false},
      {"localhost", true, false},
      {"a", true, false},
      {"1pos", true, false},  // RFC 1123 allows a leading digit
      {std::string(63, 'a'), true, false},
      {std::string(64, 'a'), false, false},
      {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(61, 'd'),
       true, false},  // 253 characters
      {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(62, 'd'),
       false, false},  // 254
      {"", false, false},
      {"bad name", false, false},
      {"-pos", false, false},
      {"pos-", false, false},
      {"pos..shop", false, false},
      {".pos", false, false},
      {"pos.", false, false},
      {"pos_2", false, false},
      {"pokladna-č1", false, false},
      {"*.shop.local", false, false},
      {"10.0.0.300", false, false},  // neither: a mistyped address
      {"192.168.1.20", false, true},
      {"::1", false, true},
      {"fe80::1", false, true},
      {"[::1]", false, false},
  };
  for (const auto& c : cases) {
    // The name is streamed, so a failure shows which case broke.
    EXPECT_EQ(IsHostName(c.name), c.host) << c.name;
    EXPECT_EQ(IsIpAddress(c.name), c.ip) << c.name;
  }
}

TEST(SecfileNames, EachSubjectAltNameOnce) {
  struct Case {
    const char* cn;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"pos2", {"DNS:pos2", "DNS:localhost", "IP:127.0.0.1", "IP:::1"}},
      {"POS2.Shop.local", {"DNS:pos2.shop.local", "DNS:localhost", "IP:127.0.0.1", "IP:::1"}},
      {"localhost", {"DNS:localhost", "IP:127.0.0.1", "IP:::1"}},
      {"LOCALHOST", {"DNS:localhost", "IP:127.0.0.1", "IP:::1"}},
      {"127.0.0.1", {"IP:127.0.0.1", "DNS:localhost", "IP:::1"}},
      {"::1", {"IP:::1", "DNS:localhost", "IP:127.0.0.1"}},
      {"0:0::1", {"IP:::1", "DNS:localhost", "IP:127.0.0.1"}},
      {"192.168.1.20", {"IP:192.168.1.20", "DNS:localhost", "IP:127.0.0.1", "IP:::1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SubjectAltNamesFor(c.cn), c.names) << c.cn;
  for (const char* bad : {"bad name", "", "10.0.0.300", "pos_2", "a/b"})
    EXPECT_THROW(SubjectAltNamesFor(bad), ESecfileError) << bad;
}

// The names are replaced and the certificate re-signed with its own key, and reading it back must
// give the same list. Text that is not a certificate must throw.
TEST(SecfileNames, ReplacedNamesAreInTheSignedCertificate) {
  TTlsCertRequest r;
  r.CommonName = "localhost";
  r.KeyType = tktEcP256;
  TTlsKeyPair pair = MakeTlsCertificate(r);
  const std::vector<std::string> names = SubjectAltNamesFor("localhost");
  std::string cert = ReplaceSubjectAltNames(pair.CertPem, pair.KeyPem, names);
  EXPECT_EQ(CertificateSubjectAltNames(cert), names);
  EXPECT_THROW(ReplaceSubjectAltNames("no certificate", pair.KeyPem, names), ESecfileError);
}

// Seconds since the epoch are formatted in UTC with a trailing Z; zero maps to the epoch itself.
TEST(SecfileDates, Iso8601InUtc) {
  EXPECT_EQ(FormatIso8601Utc(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(FormatIso8601Utc(1798675200), "2026-12-31T00:00:00Z");
  EXPECT_EQ(FormatIso8601Utc(951825599), "2000-02-29T11:59:59Z");
}

// Each error message must carry the path and the system's reason text. For a missing file the
// caller's prefix is used, but a folder read as a file is reported as "cannot read".
TEST(SecfileFiles, ErrorsNameTheReason) {
  const testsupport::TTempDir tmp("tavro_secfile_util");
  const std::string dir = tmp.Path().string();
  try {
    ReadFileWithReason(dir + "/none.pem", "Certificate not found ");
    ADD_FAILURE() << "missing file read";
  } catch (const ESecfileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Certificate not found " + dir + "/none.pem: No such file or directory");
  }
  try {
    ReadFileWithReason(dir, "Certificate not found ");
    ADD_FAILURE() << "folder read as a file";
  } catch (const ESecfileError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read " + dir + ": Is a directory");
  }
  // A regular file named plain makes every path below it fail with "Not a directory".
  std::ofstream(dir + "/plain") << "x";
  try {
    WriteOwnerOnlyWithReason(dir + "/plain/key.pem", "k");
    ADD_FAILURE() << "written below a file";
  } catch (const ESecfileError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + dir + "/plain/key.pem: Not a directory");
  }
  try {
    CreateFolderWithReason(dir + "/plain");
    ADD_FAILURE() << "file taken as a folder";
  } catch (const ESecfileError& e) {
    EXPECT_NE(std::string(e.what()).find("exists and is not a folder"), std::string::npos);
  }
  try {
    CreateFolderWithReason(dir + "/plain/sub");
    ADD_FAILURE() << "folder made below a file";
  } catch (const ESecfileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot create the folder " + dir + "/plain/sub: Not a directory");
  }
  CreateFolderWithReason(dir + "/a/b");
  EXPECT_TRUE(fs::is_directory(dir + "/a/b"));
  WriteOwnerOnlyWithReason(dir + "/a/b/key.pem", "secret");
  // Masking with perms::all keeps only the permission bits, which must be exactly owner read and
  // write.
  EXPECT_EQ(fs::status(dir + "/a/b/key.pem").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // An empty reason is accepted when the file can be read.
  EXPECT_EQ(ReadFileWithReason(dir + "/a/b/key.pem", ""), "secret");
}

}  // namespace
