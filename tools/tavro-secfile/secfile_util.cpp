/*
 * Checks and canonicalises the names a server certificate may carry, rewrites a PEM certificate's
 * subject alternative names and signs it again with OpenSSL, and reads those names back. It also
 * wraps file reads, owner-only writes and folder creation so that each failure becomes an
 * ESecfileError naming the path and the errno or OpenSSL reason. SubjectAltNamesFor builds the
 * "DNS:"/"IP:" list that ReplaceSubjectAltNames writes, and CertificateSubjectAltNames returns
 * names in that same form. The OpenSSL paths clear or drain the error queue, so OpenSslErrorText
 * reports the failure of the current step rather than an older one.
 */
#include "secfile_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

using TBioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using TX509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using TKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The address in its canonical text form, or empty when text is none.
std::string CanonicalIp(std::string_view text) {
  // inet_pton needs a NUL-terminated string, so the view is copied first. IPv4 is tried before
  // IPv6, and the round trip through inet_ntop gives each address a single spelling, e.g.
  // "2001:DB8::1" becomes "2001:db8::1". That lets SubjectAltNamesFor compare names as plain
  // strings.
  std::string s(text);
  unsigned char bytes[16];
  char out[INET6_ADDRSTRLEN];
  if (inet_pton(AF_INET, s.c_str(), bytes) == 1 && inet_ntop(AF_INET, bytes, out, sizeof out))
    return out;
  if (inet_pton(AF_INET6, s.c_str(), bytes) == 1 && inet_ntop(AF_INET6, bytes, out, sizeof out))
    return out;
  return {};
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

TBioPtr MemoryBio(const std::string& text) {
  return TBioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
}

[[noreturn]] void FailOpenSsl(const std::string& what) {
  throw ESecfileError(what + ": " + OpenSslErrorText());
}

}  // namespace

// Walks the labels between dots, so "a..b", ".a" and "a." fail on an empty label. Only the last
// label's digit flag outlives the loop: "pos2.10" is refused while "10.0.0.pos" is accepted.
bool IsHostName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  bool lastAllDigits = true;
  size_t start = 0;
  while (true) {
    size_t dot = name.find('.', start);
    std::string_view label =
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    lastAllDigits = true;
    for (char c : label) {
      if (!IsAsciiAlnum(c) && c != '-') return false;
      if (c < '0' || c > '9') lastAllDigits = false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // "10.0.0.300" is a mistyped address, not a name (RFC 1123, 2.1).
  return !lastAllDigits;
}

bool IsIpAddress(std::string_view text) {
  return !CanonicalIp(text).empty();
}

std::vector<std::string> SubjectAltNamesFor(std::string_view cn) {
  std::string first;
  if (std::string ip = CanonicalIp(cn); !ip.empty()) {
    first = "IP:" + ip;
  } else if (IsHostName(cn)) {
    // Lowered so that "POS2" and "pos2" give the same entry and compare equal to "DNS:localhost".
    first = "DNS:" + Lower(cn);
  } else {
    throw ESecfileError("--cn \"" + std::string(cn) +
                        "\" is neither a host name (letters, digits, hyphens and dots, e.g. "
                        "pos2 or pos2.shop.local) nor an IP address");
  }
  std::vector<std::string> names{first};
  for (const char* more : {"DNS:localhost", "IP:127.0.0.1", "IP:::1"})
    if (std::find(names.begin(), names.end(), more) == names.end()) names.emplace_back(more);
  return names;
}

std::string ReplaceSubjectAltNames(const std::string& certPem, const std::string& keyPem,
                                   const std::vector<std::string>& names) {
  // Clears stale errors so that a failure below reports its own OpenSSL reason through
  // FailOpenSsl.
  ERR_clear_error();
  TBioPtr certBio = MemoryBio(certPem);
  TX509Ptr cert(certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr) : nullptr,
                X509_free);
  if (!cert) FailOpenSsl("cannot read the new certificate");
  TBioPtr keyBio = MemoryBio(keyPem);
  TKeyPtr key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr,
              EVP_PKEY_free);
  if (!key) FailOpenSsl("cannot read the new key");

  // The lookup starts from the beginning on every pass because deleting an extension shifts the
  // positions of the rest. This removes every subjectAltName extension, not only the first.
  for (int at; (at = X509_get_ext_by_NID(cert.get(), NID_subject_alt_name, -1)) >= 0;)
    X509_EXTENSION_free(X509_delete_ext(cert.get(), at));
  std::string value;
  for (const auto& n : names) value += (value.empty() ? "" : ",") + n;
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is given as both the issuer and the subject of the extension context, as for a
  // self-signed certificate.
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, value.c_str());
  if (!ext) FailOpenSsl("cannot write the subject alternative names " + value);
  int added = X509_add_ext(cert.get(), ext, -1);
  // X509_add_ext stores its own copy, so the built extension is freed here whether or not the add
  // worked.
  X509_EXTENSION_free(ext);
  if (added != 1) FailOpenSsl("cannot add the subject alternative names");
  // Signing again is needed because the old signature covers the extensions that were removed. The
  // new signature uses SHA-256 whatever the old one used.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
    FailOpenSsl("cannot sign the certificate");

  TBioPtr out(BIO_new(BIO_s_mem()), BIO_free);
  if (!out || PEM_write_bio_X509(out.get(), cert.get()) != 1)
    FailOpenSsl("cannot write the certificate");
  char* data = nullptr;
  // data points into memory owned by out, so it is copied into the string before out is freed.
  long len = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

std::vector<std::string> CertificateSubjectAltNames(const std::string& certPem) {
  std::vector<std::string> names;
  TBioPtr bio = MemoryBio(certPem);
  TX509Ptr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, X509_free);
  // An unreadable PEM and a certificate without the extension both give an empty list, and no
  // error is raised.
  if (!cert) return names;
  auto* list = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr));
  if (!list) return names;
  for (int i = 0; i < sk_GENERAL_NAME_num(list); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(list, i);
    if (n->type == GEN_DNS) {
      const ASN1_IA5STRING* s = n->d.dNSName;
      names.push_back("DNS:" + std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                           static_cast<size_t>(ASN1_STRING_length(s))));
    } else if (n->type == GEN_IPADD) {
      const ASN1_OCTET_STRING* s = n->d.iPAddress;
      int len = ASN1_STRING_length(s);
      // Only 4- and 16-byte addresses are turned into text; any other length leaves text empty and
      // yields a bare "IP:" entry.
      char text[INET6_ADDRSTRLEN] = "";
      if (len == 4 || len == 16)
        inet_ntop(len == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(s), text, sizeof text);
      names.push_back(std::string("IP:") + text);
    }
  }
  // The decoded stack belongs to this function and is freed here together with its entries.
  GENERAL_NAMES_free(list);
  return names;
}

std::string FormatIso8601Utc(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string OpenSslErrorText() {
  // ERR_get_error takes the oldest queued code. Clearing the rest keeps later calls from reporting
  // leftovers of this failure.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no reason given";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

std::string ReadFileWithReason(const std::string& path, const std::string& missingText) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved at once, before building the message can change it. Only ENOENT gets the
    // caller's missingText prefix.
    int e = errno;
    if (e == ENOENT) throw ESecfileError(missingText + path + ": " + std::strerror(e));
    throw ESecfileError("cannot read " + path + ": " + std::strerror(e));
  }
  std::string out;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw ESecfileError("cannot read " + path + ": " + std::strerror(e));
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

void WriteOwnerOnlyWithReason(const std::string& path, std::string_view bytes) {
  auto fail = [&](int e) { throw ESecfileError("cannot write " + path + ": " + std::strerror(e)); };
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail(errno);
  // An existing file keeps its mode on open; tighten it before the secrets go in.
  if (::fchmod(fd, 0600) != 0) {
    int e = errno;
    ::close(fd);
    fail(e);
  }
  // write may accept fewer bytes than asked, so the loop resumes from done. A return of 0 is
  // reported as EIO so that the loop cannot spin.
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = n < 0 ? errno : EIO;
      ::close(fd);
      fail(e);
    }
    done += static_cast<size_t>(n);
  }
  // A failing close is reported as well, since write errors can surface only at close.
  if (::close(fd) != 0) fail(errno);
}

void CreateFolderWithReason(const std::string& path) {
  std::error_code ec;
  // The error_code overloads keep filesystem errors from throwing. is_directory follows symlinks,
  // so a link to a folder counts as a folder.
  if (fs::is_directory(path, ec)) return;
  if (fs::exists(path, ec)) throw ESecfileError(path + " exists and is not a folder");
  fs::create_directories(path, ec);
  if (ec) throw ESecfileError("cannot create the folder " + path + ": " + ec.message());
}
