#include "net/tls/admin_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "infra/files/atomic_file.h"
#include "infra/secure/cert_fingerprint.h"
#include "net/tls/tls_selfsigned.h"
#include "net/tls/tls_settings.h"

namespace {

using TBioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using TX509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using TKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

TX509Ptr ReadCert(std::string_view pem) {
  TBioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  return TX509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                  X509_free);
}

TKeyPtr ReadKey(std::string_view pem) {
  TBioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  return TKeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                 EVP_PKEY_free);
}

}  // namespace

std::string CertificateFingerprint(std::string_view certPem) {
  TX509Ptr cert = ReadCert(certPem);
  return cert ? CertificateSha256Fingerprint(cert.get()) : "";
}

TAdminCertificate LoadOrCreateAdminCertificate(const std::string& file,
                                               const std::string& commonName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  TAdminCertificate out;
  if (!fs::exists(file, ec)) {
    TTlsCertRequest request;
    request.CommonName = commonName.empty() ? "TavroDisplay" : commonName;
    request.KeyType = tktEcP256;
    request.NotAfterOffsetSec = 10 * 365 * 86400LL;
    TTlsKeyPair pair = MakeTlsCertificate(request);
    try {
      ReplaceFileAtomically(file, pair.CertPem + pair.KeyPem, 0600);
    } catch (const std::exception& e) {
      throw ETlsError(std::string("cannot write ") + file + ": " + e.what());
    }
    out.CertPem = std::move(pair.CertPem);
    out.KeyPem = std::move(pair.KeyPem);
    out.Fingerprint = CertificateFingerprint(out.CertPem);
    out.Created = true;
    return out;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  if (!in.good() && !in.eof()) throw ETlsError("cannot read " + file);
  if (text.size() > (1u << 20)) throw ETlsError(file + " is too large for a certificate");
  TX509Ptr cert = ReadCert(text);
  TKeyPtr key = ReadKey(text);
  if (!cert) throw ETlsError(file + " holds no certificate");
  if (!key) throw ETlsError(file + " holds no private key");
  if (X509_check_private_key(cert.get(), key.get()) != 1)
    throw ETlsError(file + ": the key does not belong to the certificate");
  // Each block as PEM again: the rest of the file (comments, other blocks) is not passed on.
  TBioPtr cbio(BIO_new(BIO_s_mem()), BIO_free), kbio(BIO_new(BIO_s_mem()), BIO_free);
  if (!cbio || !kbio || PEM_write_bio_X509(cbio.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(kbio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw ETlsError("cannot encode the admin certificate");
  auto text_of = [](BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(n));
  };
  out.CertPem = text_of(cbio.get());
  out.KeyPem = text_of(kbio.get());
  out.Fingerprint = CertificateSha256Fingerprint(cert.get());
  return out;
}
