/*
 * Builds a readable report on the server certificates in a security file and logs it.
 * SecurityFileCertificateSummary reads the file and checks that it parses as XML with a "security"
 * root. It then decodes the certificate data and passes each PEM block to ReadCertInfo, comparing
 * its expiry with the caller's clock. LogSecurityFileCertificateSummary supplies the current time
 * and picks the log number from AllValid.
 */
#include "net/tls/security_file_summary.h"

#include <cmath>
#include <string_view>

#include <pugixml.hpp>

#include "infra/text/code_page.h"

#include "net/tls/security_file.h"
#include "net/tls/tls_cert_info.h"

namespace {
constexpr std::string_view kBeginCert = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEndCert = "-----END CERTIFICATE-----";
constexpr std::string_view kCrLf = "\r\n";
}  // namespace

TSecurityFileSummary SecurityFileCertificateSummary(const std::string& path, std::time_t now) {
  TSecurityFileSummary res;
  auto text = ReadSecurityFileText(path);
  if (!text) {
    res.Text = "Soubor nebyl nalezen " + path;
    return res;
  }
  {
    // The document only checks that the file is valid and is destroyed at the end of this block;
    // decoding below works on the raw text again.
    pugi::xml_document doc;
    if (!doc.load_buffer(text->data(), text->size()) ||
        !AsciiIEquals(doc.document_element().name(), "security")) {
      res.Text = "Nelze načíst " + path;
      return res;
    }
  }
  std::string certs;
  try {
    if (!TSecurityXML::GetDecodedSecurityData(*text, kSecurityTypeCert, certs)) certs.clear();
  } catch (const std::exception&) {
    certs.clear();  // parsed above, so this cannot happen; treated as "no certificate"
  }
  // Also reached when decoding returns false or throws, since certs is cleared in both cases.
  if (certs.find(kBeginCert) == std::string::npos) {
    // No certificate means no handshake can succeed: report it as an error.
    res.Text = "Nelze načíst " + path;
    return res;
  }

  std::string out;
  bool allValid = true;
  size_t pos = 0;
  while ((pos = certs.find(kBeginCert, pos)) != std::string::npos) {
    size_t end = certs.find(kEndCert, pos);
    // A begin marker without a matching end marker stops the scan; descriptions collected so far
    // are kept and allValid is left as it was.
    if (end == std::string::npos) break;
    std::string_view block(certs.data() + pos, end + kEndCert.size() - pos);
    pos = end + kEndCert.size();
    TCertInfo info;
    if (!ReadCertInfo(block, info)) {
      allValid = false;
      out.append("Nelze načíst certifikát").append(kCrLf);
      break;
    }
    std::string desc;
    desc.append("Vydán : ").append(info.Issuer).append(kCrLf);
    desc.append("Platnost : ").append(info.NotBeforeLoc).append(" - ").append(info.NotAfterLoc);
    desc.append(kCrLf);
    const double secondsLeft = std::difftime(info.NotAfterUTC, now);
    // Whole days left, truncated toward zero: 29.9 days gives 29, and half a day past expiry gives
    // 0, which is why the seconds are tested as well.
    const long long daysLeft = static_cast<long long>(std::trunc(secondsLeft / 86400.0));
    if (daysLeft < 0 || secondsLeft < 0) {
      // Assigns rather than appends, so the text holds only this certificate and drops the
      // descriptions of earlier ones.
      out = std::string("CERTIFIKÁT").append(" NENÍ PLATNÝ!!!").append(kCrLf).append(desc);
      allValid = false;
      break;
    }
    // Example: 29.9 days left truncates to 29 and gives a warning; 30.4 days gives 30 and no
    // warning.
    if (daysLeft < kCertWarningDays) {
      out = std::string("BLÍŽÍ SE KONEC PLATNOSTI CERTIFIKÁTU")
                .append(",")
                .append(kCrLf)
                .append("DO KONCE ZBÝVÁ ")
                .append(std::to_string(daysLeft))
                .append(" DNŮ.")
                .append(kCrLf)
                .append("Aktualizujte certifikát nebo se obraťte na dodavatele.")
                .append(kCrLf)
                .append(desc);
      allValid = false;
      break;
    }
    out += desc;
  }
  res.AllValid = allValid;
  res.Text = std::move(out);
  return res;
}

void LogSecurityFileCertificateSummary(const std::string& path, const TLogProc& log,
                                       TLogSender sender) {
  if (!log) return;
  TSecurityFileSummary s = SecurityFileCertificateSummary(path, std::time(nullptr));
  if (s.AllValid)
    log(sender, 1, "Certificate Info:" + s.Text);
  else
    log(sender, 4, s.Text);
}
