/*
 * Gathers what the settings page shows about reaching this display: host name, network addresses,
 * the running server's mode and port, and in HTTPS mode the certificate's SHA-256 fingerprint and
 * expiry. LocalHostName and LocalAddresses query the operating system and return empty results in
 * Windows builds. ConnectionRows turns a TConnectionState holding such values into translated
 * caption and value rows. HttpsSecurityFileProblem test-loads a security file into a throwaway
 * OpenSSL server context to explain why HTTPS could not start, and HttpsUnusableText wraps that
 * reason for display.
 */
#include "app/settings/connection_info.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#ifndef _WIN32
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>
#endif

#include "infra/text/text_util.h"
#include "net/tls/security_file.h"
#include "net/tls/tls_cert_info.h"
#include "net/tls/tls_context_internal.h"

std::string LocalHostName() {
#ifndef _WIN32
  // The buffer is zero-filled and the call is given one byte less, so the name stays terminated
  // even if gethostname truncates without adding a terminator.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
#else
  return {};
#endif
}

std::vector<std::string> LocalAddresses() {
  std::vector<std::string> v4, v6;
#ifndef _WIN32
  ifaddrs* list = nullptr;
  // When getifaddrs fails, the result is an empty list rather than an error.
  if (getifaddrs(&list) != 0) return {};
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // Skips entries without an address, loopback interfaces and interfaces that are down.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP)) continue;
    char text[INET6_ADDRSTRLEN] = {};
    // Only IPv4 and IPv6 entries are converted; other address families fall through both branches.
    if (i->ifa_addr->sa_family == AF_INET) {
      auto* a = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
      if (inet_ntop(AF_INET, &a->sin_addr, text, sizeof text)) v4.emplace_back(text);
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(i->ifa_addr);
      // Link-local addresses need a scope the cash register cannot know: left out.
      if (IN6_IS_ADDR_LOOPBACK(&a->sin6_addr) || IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr)) continue;
      if (inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text)) v6.emplace_back(text);
    }
  }
  // The interface list is freed before the result is built, since only copied strings are kept.
  freeifaddrs(list);
#endif
  // IPv4 addresses go before IPv6. An address seen on two interfaces is kept once, at its first
  // position.
  std::vector<std::string> all;
  for (auto* part : {&v4, &v6})
    for (auto& a : *part)
      if (std::find(all.begin(), all.end(), a) == all.end()) all.push_back(a);
  return all;
}

std::string CertificateSha256Fingerprint(std::string_view pem) {
  // The BIO reads the PEM text from memory. The unique_ptr deleters free the BIO and the
  // certificate on every return path.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return {};
  // Only the first certificate in the text is read; an empty or non-PEM text gives null and an
  // empty result.
  std::unique_ptr<X509, decltype(&X509_free)> cert(
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  if (!cert) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // For SHA-256, len comes back as 32, so HexText yields 32 hex pairs separated by ':'.
  if (X509_digest(cert.get(), EVP_sha256(), md, &len) != 1) return {};
  return HexText(md, len, ':');
}

namespace {

// tdsmHTTP is labelled "HTTPS"; it is also the only mode for which ConnectionRows adds certificate
// rows.
std::string ModeText(TTDServerMode mode) {
  switch (mode) {
    case tdsmUDP:
      return "UDP";
    case tdsmTCP:
      return "TCP";
    case tdsmHTTP:
      return "HTTPS";
    default:
      return "?";
  }
}

// Every failure collapses into a single fingerprint row naming the security file, with no expiry
// row. The failures are an unreadable file, no certificate entry, a throw while decoding, an
// unparsable PEM and unreadable certificate info.
void AddCertificateRows(const TConnectionState& st, std::vector<TConnectionRow>& rows) {
  const std::string fpCaption = TavTr("TConnectionInfo", "Otisk certifikátu (SHA-256)");
  std::string pem;
  std::optional<std::string> text = ReadSecurityFileText(st.SecurityFile);
  try {
    // The clear() ensures that a failed decode leaves no partial text for the fingerprint step.
    if (!text || !TSecurityXML::GetDecodedSecurityData(*text, kSecurityTypeCert, pem)) pem.clear();
  } catch (const std::exception&) {
    pem.clear();  // a damaged file: reported as unreadable below
  }
  // An empty pem yields an empty fingerprint, which selects the unreadable row below.
  std::string fingerprint = CertificateSha256Fingerprint(pem);
  TCertInfo info;
  if (fingerprint.empty() || !ReadCertInfo(pem, info)) {
    rows.push_back(
        {fpCaption,
         FillTemplate(TavTr("TConnectionInfo", "certifikát nelze přečíst (%1)"), {st.SecurityFile}),
         crFingerprint});
    return;
  }
  rows.push_back({fpCaption, fingerprint, crFingerprint});
  std::string expiry = FormatLocalDateTime(info.NotAfterUTC);
  // Now = 0 leaves the expiry unjudged; otherwise a NotAfterUTC earlier than Now marks the date as
  // expired.
  if (st.Now != 0 && info.NotAfterUTC < st.Now)
    expiry = FillTemplate(TavTr("TConnectionInfo", "%1 (prošlý)"), {expiry});
  rows.push_back({TavTr("TConnectionInfo", "Certifikát platí do"), expiry, crCertificateExpiry});
}

}  // namespace

// Rows come in a fixed order. With RunningMode tdsmUnknown only three rows are returned, and the
// server row gives NotRunningReason, or a not-started text when that is empty.
std::vector<TConnectionRow> ConnectionRows(const TConnectionState& st) {
  std::vector<TConnectionRow> rows;
  rows.push_back({TavTr("TConnectionInfo", "Název počítače"),
                  st.HostName.empty() ? TavTr("TConnectionInfo", "neznámý") : st.HostName,
                  crHostName});
  std::string addresses;
  for (const auto& a : st.Addresses) addresses += (addresses.empty() ? "" : ", ") + a;
  rows.push_back({TavTr("TConnectionInfo", "Adresy IP"),
                  addresses.empty() ? TavTr("TConnectionInfo", "žádná síťová adresa") : addresses,
                  crAddresses});
  if (st.RunningMode == tdsmUnknown) {
    rows.push_back(
        {TavTr("TConnectionInfo", "Server"),
         FillTemplate(TavTr("TConnectionInfo", "neběží: %1"),
                      {st.NotRunningReason.empty() ? TavTr("TConnectionInfo", "ještě nebyl spuštěn")
                                                   : st.NotRunningReason}),
         crServer});
    return rows;
  }
  // For example, TCP on port 9100 fills the template with "TCP" and "9100".
  rows.push_back({TavTr("TConnectionInfo", "Server"),
                  FillTemplate(TavTr("TConnectionInfo", "%1, port %2"),
                               {ModeText(st.RunningMode), std::to_string(st.RunningPort)}),
                  crServer});
  // Certificate rows follow only in HTTPS mode, after the server row.
  if (st.RunningMode == tdsmHTTP) AddCertificateRows(st, rows);
  return rows;
}

std::string HttpsSecurityFileProblem(const std::string& securityFile) {
  // The first failing check is returned, in this order: readability, context creation, loading, a
  // certificate present, then a key that matches it.
  if (!ReadSecurityFileText(securityFile))
    return FillTemplate(TavTr("TConnectionInfo", "soubor %1 nelze přečíst"), {securityFile});
  // A fresh server context exists only for this test and is freed on every return.
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_server_method()),
                                                        &SSL_CTX_free);
  if (!ctx) return TavTr("TConnectionInfo", "TLS nelze připravit");
  try {
    // Load errors arrive as exceptions, and their what() text becomes the reason.
    LoadSecurityFileIntoContext(ctx.get(), securityFile, false);
  } catch (const std::exception& e) {
    return FillTemplate(TavTr("TConnectionInfo", "soubor nelze použít (%1)"), {e.what()});
  }
  if (!SSL_CTX_get0_certificate(ctx.get()))
    return TavTr("TConnectionInfo", "soubor neobsahuje certifikát serveru");
  // SSL_CTX_check_private_key returns 1 only when a loaded private key matches the certificate, so
  // a missing key also fails here.
  if (SSL_CTX_check_private_key(ctx.get()) != 1)
    return TavTr("TConnectionInfo", "soubor neobsahuje klíč k certifikátu serveru");
  return {};
}

// The problem text is inserted as %1 into the translated sentence.
std::string HttpsUnusableText(const std::string& problem) {
  return FillTemplate(
      TavTr("TConnectionInfo",
            "Režim HTTPS se nespustí: %1. Nahrajte soubor zabezpečení (tavro-secfile) nebo zvolte "
            "UDP či TCP."),
      {problem});
}
