#pragma once
// TLS settings of a server endpoint and the TLS server layer built from them over OpenSSL.
// A new context is built each time listening starts, so a replaced security file takes
// effect at the next start; connections keep the context they were accepted with.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/ssl/context.hpp>

#include "infra/errors/exception_base.h"
#include "net/net_types.h"

TAVRO_EXCEPTION_CLASS(ETlsError, ERQBase);
// A certificate of the security file cannot be read or installed ("SSLErrorCodes:173:7").
TAVRO_EXCEPTION_CLASS(ETlsCertificateError, ETlsError);
// The private key of the security file cannot be read or installed ("SSLErrorCodes:176:9").
TAVRO_EXCEPTION_CLASS(ETlsPrivateKeyError, ETlsError);

enum TBaseSSLType { bstUnknown, bstServer, bstClient };

enum TServerSSLCiphers {
  sscDefault,
  sscTLS12ECDHAESGCM,
  sscTLS12ECDHANoRSA,
  sscTLS12ECDHAAndRSA,
  sscTLS12ECDHAAndRSAAndSHA,
  // TLS 1.2 only with forward secrecy and AEAD (ECDHE with AES-GCM or ChaCha20); TLS 1.3 as is.
  sscTLS12ECDHEAEAD
};
// OpenSSL cipher-list text of a selection; empty = the library's default.
std::string_view ServerSSLCipherList(TServerSSLCiphers ciphers);

// Client-certificate acceptance options.
enum class TSSLOptionRQ { ssloForceAcceptClientCert, ssloAcceptChainCertsWithoutTest };
using enum TSSLOptionRQ;
using TSSLOptionsRQ = TEnumSet<TSSLOptionRQ>;

enum class TSSLVerifyModeRQ {
  sslvrfPeerRQ,
  sslvrfFailIfNoPeerCertRQ,
  sslvrfClientOnceRQ,
  sslvrfClientDontCheckHostName
};
using enum TSSLVerifyModeRQ;
using TSSLVerifyModeSetRQ = TEnumSet<TSSLVerifyModeRQ>;

enum TCertInfoHashMode { cihmNone, cihmCN_Serial, cihmCN };

// Error texts the TLS layer raises for the security file's certificate and key.
inline constexpr std::string_view kSslCertificateErrorText = "SSLErrorCodes:173:7";
inline constexpr std::string_view kSslPrivateKeyErrorText = "SSLErrorCodes:176:9";

class TBaseSSLRQ;

// The server's TLS layer: builds server contexts from the settings and, when a security file
// is named, loads it into each new context.
class TTlsServerHandlerRQ {
 public:
  explicit TTlsServerHandlerRQ(std::string securityXmlFile)
      : SecurityXMLFile(std::move(securityXmlFile)) {}

  // Builds a fresh server context with the settings applied and the security file (or the
  // PEM files of the settings) loaded. Raises ETlsError and its subclasses.
  std::shared_ptr<boost::asio::ssl::context> CreateContext(const TBaseSSLRQ& settings) const;

  std::string SecurityXMLFile;
};

class TBaseSSLRQ {
 public:
  TBaseSSLRQ() = default;
  virtual ~TBaseSSLRQ() = default;
  TBaseSSLRQ(const TBaseSSLRQ&) = delete;
  TBaseSSLRQ& operator=(const TBaseSSLRQ&) = delete;

  TBaseSSLType BaseSSLType() const { return fBaseSSLType; }

  // Creates the I/O handler when there is none; for a server with a security file then logs
  // the certificate summary of that file.
  virtual void InitSSL();
  bool SSLInitialized() const { return fIOHandlerSSL != nullptr; }
  void UpdateSSL() {}
  TTlsServerHandlerRQ* IOHandlerSSL() const { return fIOHandlerSSL.get(); }

  // True when the security file exists. Otherwise, with fCanCreate and all three PEM files
  // present, writes it from them; raises when it still does not exist.
  bool CheckSecurityXML(const std::string& certfn, const std::string& certkeyfn,
                        const std::string& cacertfn, const std::string& asecxmldescr,
                        bool fCanCreate, bool fDeleteAfter);

  std::string KeyFile, CertFile, RootCertFile;
  TServerSSLCiphers SSLCiphersRQ = sscDefault;
  TSSLOptionsRQ SSLOptionsRQ;
  TSSLVerifyModeSetRQ SSLVerifyModeRQ;
  std::string SecurityXMLFile;
  std::string ClientCertInfoCheckHashData;
  TCertInfoHashMode ClientCertInfoCheckHashMode = cihmNone;
  // InitSSL logs the certificate summary; a server that logs it itself clears this.
  bool LogSummaryOnInit = true;

 protected:
  TBaseSSLType fBaseSSLType = bstUnknown;
  std::unique_ptr<TTlsServerHandlerRQ> fIOHandlerSSL;
};

class TServerSSLRQ : public TBaseSSLRQ {
 public:
  TServerSSLRQ() { fBaseSSLType = bstServer; }
};
