/*
 * Builds OpenSSL server contexts for the TLS layer and loads server credentials into them.
 * CreateContext fixes protocol versions, options and the cipher list, sets a default session id
 * context and installs the client-certificate verification policy. It then loads either the
 * security file through LoadSecurityFileIntoContext or the separate PEM files named in the
 * settings. From the security file, the certificate, key and CA texts are installed in that order,
 * because the key check compares against the installed certificate. TBaseSSLRQ owns the handler
 * created in InitSSL, and CheckSecurityXML checks for the security file or creates it.
 */
#include "net/tls/tls_settings.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "infra/errors/error_numbers.h"
#include "infra/log/app_log.h"
#include "infra/text/code_page.h"
#include "net/tls/security_file.h"
#include "net/tls/security_file_summary.h"
#include "net/tls/tls_cert_info.h"
#include "net/tls/tls_context_internal.h"

namespace ssl = boost::asio::ssl;

namespace {

constexpr std::string_view kBeginCert = "-----BEGIN CERTIFICATE-----";

using TBioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using TX509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

TBioPtr MemBio(std::string_view text) {
  return TBioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
}

// Never prompts: keys in the security file are stored unencrypted.
int NoPassword(char*, int, int, void*) {
  // Returning a zero-length password makes reading an encrypted key fail instead of waiting for
  // input.
  return 0;
}

TX509Ptr ReadX509(std::string_view pem) {
  TBioPtr bio = MemBio(pem);
  return TX509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, NoPassword, nullptr) : nullptr,
                  X509_free);
}

// The PEM pieces of a text, each starting at a certificate begin marker; text before the
// first marker is not a certificate and is skipped. A text without any marker is one piece.
std::vector<std::string_view> CertificatePieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t pos = text.find(kBeginCert);
  if (pos == std::string_view::npos) {
    // Example: "junk" followed by two begin markers gives two pieces, each starting at its marker.
    // Text with no marker but with non-blank characters becomes one piece that then fails to read;
    // all-blank text gives no pieces and installs nothing.
    if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) pieces.push_back(text);
    return pieces;
  }
  while (pos != std::string_view::npos) {
    size_t next = text.find(kBeginCert, pos + kBeginCert.size());
    pieces.push_back(text.substr(pos, next == std::string_view::npos ? text.npos : next - pos));
    pos = next;
  }
  return pieces;
}

[[noreturn]] void CertError() {
  // The OpenSSL error queue is emptied before throwing, so its entries cannot make a later
  // ERR_peek_error check fail.
  ERR_clear_error();
  throw ETlsCertificateError(std::string(kSslCertificateErrorText));
}

[[noreturn]] void KeyError() {
  ERR_clear_error();
  throw ETlsPrivateKeyError(std::string(kSslPrivateKeyErrorText));
}

void InstallCertificates(SSL_CTX* ctx, std::string_view text) {
  bool first = true;
  for (std::string_view piece : CertificatePieces(text)) {
    TX509Ptr cert = ReadX509(piece);
    if (!cert) CertError();
    if (first) {
      // Any entry left on the error queue also counts as failure, which is why the caller clears
      // the queue first. The first piece is the server certificate and resets the chain, so only
      // the later pieces of this text form it.
      if (SSL_CTX_use_certificate(ctx, cert.get()) != 1 || ERR_peek_error() != 0) CertError();
      SSL_CTX_clear_chain_certs(ctx);
      first = false;
    } else {
      // Chain certificates are sent after the server certificate.
      if (SSL_CTX_add1_chain_cert(ctx, cert.get()) != 1) CertError();
    }
  }
}

void InstallKey(SSL_CTX* ctx, std::string_view text) {
  TBioPtr bio = MemBio(text);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassword, nullptr) : nullptr,
      EVP_PKEY_free);
  if (!key) KeyError();
  // The key check that follows compares against the certificate already installed, so a key
  // without any certificate also raises KeyError.
  if (SSL_CTX_use_PrivateKey(ctx, key.get()) != 1) KeyError();
  // A key that does not belong to the certificate would only fail later, per handshake.
  if (SSL_CTX_check_private_key(ctx) != 1) KeyError();
}

void InstallCAs(SSL_CTX* ctx, std::string_view text, bool requestClientCert) {
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  TX509Ptr firstCa(nullptr, X509_free);
  for (std::string_view piece : CertificatePieces(text)) {
    TX509Ptr cert = ReadX509(piece);
    if (!cert) continue;  // an unreadable CA entry only weakens client verification
    X509_STORE_add_cert(store, cert.get());
    if (!firstCa) firstCa = std::move(cert);
  }
  // Discards errors queued by skipped pieces or by X509_STORE_add_cert, such as a certificate that
  // is already in the store.
  ERR_clear_error();
  if (!firstCa) return;  // keeps the default session id context
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The SHA-1 digest (20 bytes) of the first readable CA becomes the session id context and
  // replaces the default one set in CreateContext.
  if (X509_digest(firstCa.get(), EVP_sha1(), md, &len) == 1)
    SSL_CTX_set_session_id_context(ctx, md, len);
  // Only this first CA is named to clients in the certificate request.
  if (requestClientCert) SSL_CTX_add_client_CA(ctx, firstCa.get());
}

std::string ClientCertFingerprint(X509* cert, TCertInfoHashMode mode) {
  TCertInfoHashData data;
  char buf[256] = {0};
  // A common name longer than 255 bytes is cut to fit the buffer; a missing one leaves the name
  // empty.
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buf, sizeof buf - 1);
  data.CIH_CertName = buf;
  if (BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr)) {
    char* hex = BN_bn2hex(bn);
    data.CIH_SerialNumber = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
  }
  // Example: CN "pos01" with serial 1A2B gives "pos01:1A2B" for cihmCN_Serial and "pos01" for any
  // other mode.
  return mode == cihmCN_Serial ? data.CIH_CertName + ":" + data.CIH_SerialNumber
                               : data.CIH_CertName;
}

void LogRefusedClientCert(X509* cert) {
  std::string text = "Client certificate refused";
  if (cert) {
    text += " (";
    const ASN1_TIME* nb = X509_get0_notBefore(cert);
    const ASN1_TIME* na = X509_get0_notAfter(cert);
    struct tm a {
    }, b{};
    // The validity period is added only when both times convert.
    if (ASN1_TIME_to_tm(nb, &a) == 1 && ASN1_TIME_to_tm(na, &b) == 1)
      text += FormatLocalDateTime(timegm(&a)) + " - " + FormatLocalDateTime(timegm(&b));
    text += ")";
  }
  AppLog(nullptr, kErrGeneral, text);
}

}  // namespace

std::string_view ServerSSLCipherList(TServerSSLCiphers ciphers) {
  // These lists govern TLS 1.2 and older; TLS 1.3 cipher suites are not set here.
  switch (ciphers) {
    case sscDefault:
      return "";
    case sscTLS12ECDHAESGCM:
      return "ECDH+AESGCM:DH+AESGCM";
    case sscTLS12ECDHANoRSA:
      return "ECDH+AESGCM:DH+AESGCM:ECDH+AES256:DH+AES256:ECDH+AES128:DH+AES:!RSA+AESGCM:!RSA+AES:"
             "!aNULL:!MD5:!DSS:!SHA";
    case sscTLS12ECDHAAndRSA:
      return "ECDH+AESGCM:DH+AESGCM:ECDH+AES256:DH+AES256:ECDH+AES128:DH+AES:RSA+AESGCM:RSA+AES:"
             "!aNULL:!MD5:!DSS:!SHA";
    case sscTLS12ECDHAAndRSAAndSHA:
      return "ECDH+AESGCM:DH+AESGCM:ECDH+AES256:DH+AES256:ECDH+AES128:DH+AES:RSA+AESGCM:RSA+AES:"
             "!aNULL:!MD5:!DSS";
    case sscTLS12ECDHEAEAD:
      return "ECDHE+AESGCM:ECDHE+CHACHA20:!aNULL:!eNULL:!DSS";
  }
  // Reached only for a value outside the enumerators and treated like sscDefault.
  return "";
}

void LoadSecurityFileIntoContext(SSL_CTX* ctx, const std::string& path, bool requestClientCert) {
  std::string cert, key, ca;
  bool haveCert = false, haveKey = false, haveCa = false;
  try {
    auto text = ReadSecurityFileText(path);
    // A missing file, or one whose root is not "security", loads nothing and is not logged.
    if (!text) return;
    pugi::xml_document doc;
    if (!doc.load_buffer(text->data(), text->size()) ||
        !AsciiIEquals(doc.document_element().name(), "security"))
      return;
    haveCert = TSecurityXML::GetDecodedSecurityData(*text, kSecurityTypeCert, cert);
    haveKey = TSecurityXML::GetDecodedSecurityData(*text, kSecurityTypeKey, key);
    haveCa = TSecurityXML::GetDecodedSecurityData(*text, kSecurityTypeCA, ca);
  } catch (const std::exception& e) {
    // An unusable file leaves the context without a certificate; handshakes then fail.
    AppLog(nullptr, kErrGeneral,
           std::string("SecurityXML:") + ExceptionClassName(e) + " " + e.what());
    return;
  }
  // Clears leftover errors so the ERR_peek_error check in InstallCertificates sees only its own.
  // Install failures happen outside the try and reach the caller as ETlsCertificateError or
  // ETlsPrivateKeyError.
  ERR_clear_error();
  if (haveCert) InstallCertificates(ctx, cert);
  if (haveKey) InstallKey(ctx, key);
  if (haveCa) InstallCAs(ctx, ca, requestClientCert);
}

std::shared_ptr<ssl::context> TTlsServerHandlerRQ::CreateContext(const TBaseSSLRQ& settings) const {
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_server);
  SSL_CTX* c = ctx->native_handle();
  if (!c) throw ETlsError("Failed to load OpenSSL");
  ERR_clear_error();
  // Only TLS 1.2 and 1.3 are offered; renegotiation is refused, and the server's cipher order
  // wins.
  SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(c, TLS1_3_VERSION);
  SSL_CTX_set_options(c, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);

  std::string_view ciphers = ServerSSLCipherList(settings.SSLCiphersRQ);
  // An empty list keeps the library's default ciphers.
  if (!ciphers.empty() && SSL_CTX_set_cipher_list(c, std::string(ciphers).c_str()) != 1)
    throw ETlsError("Cannot set the cipher list");

  // Set before the security file loads, so a context without CA certificates still has one;
  // InstallCAs replaces it when a CA is read.
  SSL_CTX_set_session_id_context(c, kDefaultSessionIdContext, sizeof kDefaultSessionIdContext);

  const TSSLVerifyModeSetRQ vm = settings.SSLVerifyModeRQ;
  const bool requestClientCert = vm.Has(sslvrfPeerRQ);
  if (requestClientCert) {
    ssl::verify_mode mode = ssl::verify_peer;
    if (vm.Has(sslvrfFailIfNoPeerCertRQ)) mode |= ssl::verify_fail_if_no_peer_cert;
    if (vm.Has(sslvrfClientOnceRQ)) mode |= ssl::verify_client_once;
    ctx->set_verify_mode(mode);
    const TSSLOptionsRQ opts = settings.SSLOptionsRQ;
    const TCertInfoHashMode hashMode = settings.ClientCertInfoCheckHashMode;
    // Copied by value into the callback, because the callback outlives this call and settings is
    // only borrowed.
    const std::string hashData = settings.ClientCertInfoCheckHashData;
    ctx->set_verify_callback([opts, hashMode, hashData](bool preverified, ssl::verify_context& vc) {
      if (opts.Has(ssloForceAcceptClientCert)) return true;
      X509_STORE_CTX* sc = vc.native_handle();
      X509* cert = X509_STORE_CTX_get_current_cert(sc);
      // Depth above zero means a CA of the client's chain. It passes when OpenSSL verified it or
      // the option waives the test, and its refusal is not logged.
      if (X509_STORE_CTX_get_error_depth(sc) > 0)
        return preverified || opts.Has(ssloAcceptChainCertsWithoutTest);
      bool ok = preverified;
      // For the client's own certificate, a hash mode adds a case-insensitive fingerprint match;
      // for example, cihmCN with data "POS01" accepts CN "pos01".
      if (ok && hashMode != cihmNone && cert)
        ok = AsciiIEquals(ClientCertFingerprint(cert, hashMode), hashData);
      if (!ok) LogRefusedClientCert(cert);
      return ok;
    });
  } else {
    ctx->set_verify_mode(ssl::verify_none);
  }

  if (!SecurityXMLFile.empty()) {
    LoadSecurityFileIntoContext(c, SecurityXMLFile, requestClientCert);
  } else {
    // Without a security file, the PEM files of the settings are used. The chain file gives the
    // server certificate and chain, the key is checked against it, and the root file feeds the
    // verify store; empty names are skipped.
    if (!settings.CertFile.empty() &&
        SSL_CTX_use_certificate_chain_file(c, settings.CertFile.c_str()) != 1)
      CertError();
    if (!settings.KeyFile.empty()) {
      if (SSL_CTX_use_PrivateKey_file(c, settings.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
          SSL_CTX_check_private_key(c) != 1)
        KeyError();
    }
    if (!settings.RootCertFile.empty() &&
        SSL_CTX_load_verify_locations(c, settings.RootCertFile.c_str(), nullptr) != 1)
      CertError();
  }
  // Leaves this thread's error queue empty for later OpenSSL calls.
  ERR_clear_error();
  return ctx;
}

void TBaseSSLRQ::InitSSL() {
  // The handler is created and the summary logged only once; the file name is copied on every
  // call, so the next CreateContext uses the current one.
  if (!fIOHandlerSSL) {
    fIOHandlerSSL = std::make_unique<TTlsServerHandlerRQ>(SecurityXMLFile);
    if (fBaseSSLType == bstServer && !SecurityXMLFile.empty() && LogSummaryOnInit)
      LogSecurityFileCertificateSummary(SecurityXMLFile);
  }
  fIOHandlerSSL->SecurityXMLFile = SecurityXMLFile;
}

bool TBaseSSLRQ::CheckSecurityXML(const std::string& certfn, const std::string& certkeyfn,
                                  const std::string& cacertfn, const std::string& asecxmldescr,
                                  bool fCanCreate, bool fDeleteAfter) {
  namespace fs = std::filesystem;
  if (SecurityXMLFile.empty()) throw ETlsError("SecurityXMLFile not defined");
  std::error_code ec;
  // With an error code, a path that cannot be checked counts as missing.
  if (fs::exists(SecurityXMLFile, ec)) return true;
  if (fCanCreate && fs::exists(certfn, ec) && fs::exists(certkeyfn, ec) &&
      fs::exists(cacertfn, ec)) {
    TSecurityXML sx;
    sx.SecurityXmlDescription = asecxmldescr;
    sx.SaveSecurityFromFiles(certfn, certkeyfn, cacertfn, SecurityXMLFile, fDeleteAfter);
  }
  if (!fs::exists(SecurityXMLFile, ec))
    throw ETlsError("SecurityXMLFile not found " + SecurityXMLFile);
  // False means the file was just written from the PEM files; true means it already existed.
  return false;
}
