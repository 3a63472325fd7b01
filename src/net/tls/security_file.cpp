#include "net/tls/security_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "document/xml_text.h"
#include "infra/ini/ini_file.h"
#include "infra/text/code_page.h"
#include "net/tls/security_file_codec.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBeginCert = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEndCert = "-----END CERTIFICATE-----";
constexpr std::string_view kBeginKey = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kEndKey = "-----END PRIVATE KEY-----";

// From the begin marker to the end of the end marker (to the text's end when it is
// missing); the whole text when the begin marker is missing.
std::string ExtractBlock(std::string_view text, std::string_view begin, std::string_view end) {
  size_t b = text.find(begin);
  if (b == std::string_view::npos) return std::string(text);
  size_t e = text.find(end, b + begin.size());
  std::string block(e == std::string_view::npos ? text.substr(b)
                                                : text.substr(b, e + end.size() - b));
  if (!block.empty() && block.back() != '\n') block += '\n';
  return block;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ESecurityXML("Cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::string ExtractFirstCertificatePem(std::string_view text) {
  return ExtractBlock(text, kBeginCert, kEndCert);
}

std::string ExtractPkcs8KeyPem(std::string_view text) {
  return ExtractBlock(text, kBeginKey, kEndKey);
}

std::string ExtractCaPem(std::string_view text) {
  size_t b = text.find("-----");
  if (b == std::string_view::npos) return std::string(text);
  size_t e = text.rfind("-----");
  std::string block(text.substr(b, e + 5 - b));
  if (!block.empty() && block.back() != '\n') block += '\n';
  return block;
}

void WriteOwnerOnlyFile(const std::string& path, std::string_view bytes,
                        const std::string& failMessage) {
#ifndef _WIN32
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw ESecurityXML(failMessage);
  // An existing file keeps its mode on open; tighten it before the secrets go in.
  if (::fchmod(fd, 0600) != 0) {
    ::close(fd);
    throw ESecurityXML(failMessage);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      throw ESecurityXML(failMessage);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw ESecurityXML(failMessage);
#else
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw ESecurityXML(failMessage);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw ESecurityXML(failMessage);
#endif
}

std::optional<std::string> ReadSecurityFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string bytes = ss.str();
  // A file saved by an editor as UTF-16 or UTF-8 carries a byte order mark.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
      bytes.starts_with("\xEF\xBB\xBF")) {
    try {
      return DecodeIniBytes(bytes, TIniEncoding::ieUnknown, nullptr);
    } catch (const std::exception&) {
      return std::nullopt;  // broken UTF-16/UTF-8: not a file we can read
    }
  }
  if (IsValidUtf8(bytes)) return bytes;
  return Cp1250ToUtf8(bytes);
}

void TSecurityXML::SaveSecurity(std::string_view certdata, std::string_view keydata,
                                std::string_view cadata, std::string& xmldata) const {
  std::string xml = "<security type=\"base\"";
  if (!SecurityXmlDescription.empty())
    // 7-bit with character references: the file has no XML declaration, so any XML parser
    // reads it as UTF-8, and a raw single-byte code page would make it ill-formed.
    xml.append(" ").append(XmlAttrib("description", SecurityXmlDescription));
  xml += ">";
  if (!certdata.empty()) xml += SecurityElementEncode(certdata, kSecurityTypeCert);
  if (!keydata.empty()) xml += SecurityElementEncode(keydata, kSecurityTypeKey);
  if (!cadata.empty()) xml += SecurityElementEncode(cadata, kSecurityTypeCA);
  xml += "</security>";
  xmldata = std::move(xml);
}

void TSecurityXML::SaveSecurityFromFiles(const std::string& certfn, const std::string& certkeyfn,
                                         const std::string& cacertfn,
                                         const std::string& securityxmlfn, bool aDeleteAfter) {
  if (securityxmlfn.empty()) throw ESecurityXML("Security XML not defined");
  if (certfn.empty() && certkeyfn.empty() && cacertfn.empty())
    throw ESecurityXML("certifcate not defined");
  if (!certfn.empty() && !FileExists(certfn)) throw ESecurityXML("Certificate not found " + certfn);
  if (!certkeyfn.empty() && !FileExists(certkeyfn))
    throw ESecurityXML("Certificate key not found " + certkeyfn);
  if (!cacertfn.empty() && !FileExists(cacertfn))
    throw ESecurityXML("CA Certificate not found " + cacertfn);

  std::string cert =
      certfn.empty() ? std::string() : ExtractFirstCertificatePem(ReadWholeFile(certfn));
  std::string key =
      certkeyfn.empty() ? std::string() : ExtractPkcs8KeyPem(ReadWholeFile(certkeyfn));
  std::string ca = cacertfn.empty() ? std::string() : ExtractCaPem(ReadWholeFile(cacertfn));

  std::string xml;
  SaveSecurity(cert, key, ca, xml);
  // 8-bit text in the single-byte code page, as the readers of this file expect.
  WriteOwnerOnlyFile(securityxmlfn, Utf8ToCp1250(xml), "Cannot create security XML");

  if (aDeleteAfter) {
    for (const std::string* fn : {&certfn, &certkeyfn, &cacertfn}) {
      if (fn->empty()) continue;
      std::error_code ec;
      if (!fs::remove(*fn, ec) || ec) throw ESecurityXML("Cannot delete " + *fn);
    }
  }
}

bool TSecurityXML::GetDecodedSecurityData(std::string_view xmlText, std::string_view datatype,
                                          std::string& data) {
  auto decoded = SecurityElementDecode(xmlText, "security", datatype);
  if (!decoded) return false;
  data = std::move(*decoded);
  return true;
}

bool TSecurityXML::GetEncodedSecurityData(std::string_view xmlText, std::string_view datatype,
                                          std::string& data) {
  auto found = SecurityElementFind(xmlText, "security", datatype);
  if (!found) return false;
  data = std::move(*found);
  return true;
}

bool TSecurityXML::SaveSecurityToFileOne(std::string_view xmlText, std::string_view datatype,
                                         const std::string& fn, bool aFailIfExists) const {
  if (fn.empty()) return false;
  std::string pem;
  if (!GetDecodedSecurityData(xmlText, datatype, pem)) return false;
  if (aFailIfExists && fs::exists(fn)) {
    throw ESecurityXML("Destination file " + fn + " exists");
  }
  WriteOwnerOnlyFile(fn, pem, "Cannot create " + fn);
  return true;
}

void TSecurityXML::SaveSecurityToFiles(const std::string& securityxmlfn, const std::string& certfn,
                                       const std::string& certkeyfn, const std::string& cacertfn,
                                       bool aFailIfExists) const {
  if (securityxmlfn.empty()) throw ESecurityXML("Security XML not defined");
  auto text = ReadSecurityFileText(securityxmlfn);
  if (!text) throw ESecurityXML("SecurityXMLFile not found " + securityxmlfn);
  // Refuse before writing anything, so a refused export leaves no partial set behind.
  if (aFailIfExists) {
    for (const std::string* fn : {&certfn, &certkeyfn, &cacertfn}) {
      if (!fn->empty() && fs::exists(*fn))
        throw ESecurityXML("Destination file " + *fn + " exists");
    }
  }
  SaveSecurityToFileOne(*text, kSecurityTypeCert, certfn, aFailIfExists);
  SaveSecurityToFileOne(*text, kSecurityTypeKey, certkeyfn, aFailIfExists);
  SaveSecurityToFileOne(*text, kSecurityTypeCA, cacertfn, aFailIfExists);
}
