/*
 * Builds a throwaway self-signed certificate and runs a small HTTPS server on a loopback port, so
 * tests can see what a client sends over TLS. MakeTestCert returns the certificate and key as PEM
 * text, and the server constructor loads them into its TLS context. The server then accepts on a
 * background thread running one io_context; each accepted connection goes through a handshake, one
 * request read and one empty response with the chosen status. Each request's method, target,
 * content type, authorization and body are recorded under a mutex, so the test thread can read
 * them through Requests and Handshakes while the server runs.
 */
#pragma once
// Test helpers: a self-signed certificate made on the fly and a one-thread HTTPS server on
// 127.0.0.1 that records what it received and answers with a chosen status.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TTestCert {
  std::string certPem;
  std::string keyPem;
};

// EC P-256 key, self-signed, subjectAltName IP:127.0.0.1 and DNS:localhost, valid 400 days.
inline TTestCert MakeTestCert(const char* cn = "localhost") {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  // Backdated by a minute, so the certificate is already valid the moment it is made.
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 400L * 86400);  // no "expires soon" warnings
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509V3_CTX v3;
  // Subject and issuer are the same certificate, since it signs itself.
  X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
  // CA:TRUE lets a client that loads this single certificate as its trusted root accept it.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(x, ext, -1);
    // X509_add_ext keeps its own copy, so the extension is freed on each pass.
    X509_EXTENSION_free(ext);
  }
  X509_sign(x, key, EVP_sha256());
  // Writes through a memory BIO and copies its bytes into a string before the BIO is freed.
  auto toPem = [](auto write) {
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    std::string s(data, static_cast<size_t>(len));
    BIO_free(bio);
    return s;
  };
  TTestCert c;
  c.certPem = toPem([&](BIO* b) { PEM_write_bio_X509(b, x); });
  c.keyPem = toPem(
      [&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
  X509_free(x);
  EVP_PKEY_free(key);
  return c;
}

struct TSeenRequest {
  std::string method;
  std::string target;
  std::string contentType;
  std::string authorization;
  std::string body;
};

class TTestHttpsServer {
 public:
  TTestHttpsServer(const TTestCert& cert, int status)
      : fCtx(boost::asio::ssl::context::tls_server), fStatus(status) {
    fCtx.use_certificate_chain(boost::asio::buffer(cert.certPem));
    fCtx.use_private_key(boost::asio::buffer(cert.keyPem), boost::asio::ssl::context::pem);
    boost::asio::ip::tcp::endpoint ep(boost::asio::ip::make_address("127.0.0.1"), 0);
    fAcceptor.open(ep.protocol());
    fAcceptor.bind(ep);
    fAcceptor.listen();
    // Accept is queued before the thread starts, so run finds work waiting and does not return at
    // once.
    Accept();
    fThread = std::thread([this] { fIo.run(); });
  }
  // stop ends run even with an accept pending, and join waits for the thread before the members it
  // uses are destroyed.
  ~TTestHttpsServer() {
    fIo.stop();
    fThread.join();
  }
  uint16_t Port() const { return fAcceptor.local_endpoint().port(); }
  // Returns a copy under the lock, because the server thread appends to the list.
  std::vector<TSeenRequest> Requests() {
    std::lock_guard lock(fLock);
    return fSeen;
  }
  int Handshakes() {
    std::lock_guard lock(fLock);
    return fHandshakes;
  }

 private:
  using TStream = boost::beast::ssl_stream<boost::asio::ip::tcp::socket>;
  // Each connection lives in a shared_ptr captured by its handlers, which keeps the stream,
  // buffer, request and response alive between asynchronous steps.
  struct TConn {
    TStream stream;
    boost::beast::flat_buffer buffer;
    boost::beast::http::request<boost::beast::http::string_body> req;
    boost::beast::http::response<boost::beast::http::empty_body> res;
  };

  // On an accept error the loop ends. Otherwise the handshake starts and the next accept is queued
  // at once, so several clients can connect.
  void Accept() {
    fAcceptor.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket s) {
      if (ec) return;
      auto c = std::make_shared<TConn>(TConn{TStream(std::move(s), fCtx), {}, {}, {}});
      c->stream.async_handshake(boost::asio::ssl::stream_base::server,
                                [this, c](boost::system::error_code ec) {
                                  // A failed handshake drops the connection uncounted; only
                                  // completed handshakes raise the count.
                                  if (ec) return;
                                  {
                                    std::lock_guard lock(fLock);
                                    ++fHandshakes;
                                  }
                                  Read(c);
                                });
      Accept();
    });
  }
  // Reads one request per connection and answers it with the configured status and an empty body.
  // No second read is queued.
  void Read(std::shared_ptr<TConn> c) {
    namespace http = boost::beast::http;
    http::async_read(c->stream, c->buffer, c->req, [this, c](boost::system::error_code ec, size_t) {
      if (ec) return;
      {
        std::lock_guard lock(fLock);
        fSeen.push_back({std::string(c->req.method_string()), std::string(c->req.target()),
                         std::string(c->req[http::field::content_type]),
                         std::string(c->req[http::field::authorization]), c->req.body()});
      }
      c->res = {};
      c->res.version(11);
      c->res.result(static_cast<unsigned>(fStatus));
      c->res.content_length(0);
      // The handler captures c, so the connection outlives the write.
      http::async_write(c->stream, c->res, [c](boost::system::error_code, size_t) {});
    });
  }

  boost::asio::io_context fIo;
  boost::asio::ssl::context fCtx;
  // Initialised from fIo, which is declared before it.
  boost::asio::ip::tcp::acceptor fAcceptor{fIo};
  int fStatus;
  std::mutex fLock;
  std::vector<TSeenRequest> fSeen;
  int fHandshakes = 0;
  std::thread fThread;
};
