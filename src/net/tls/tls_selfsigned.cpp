/*
 * Generates a fresh key and an X.509 v3 certificate, either self-signed or signed by a given
 * issuer, and returns both as PEM text. MakeTlsCertificate builds the key and fills in serial,
 * validity, subject and issuer. It adds extensions through AddExt, signs with SHA-256 and writes
 * the results into memory BIOs that BioText reads back. ToTraditionalKeyPem re-encodes a PEM key
 * in the older per-algorithm form. OpenSSL failures that are checked go through Fail, which raises
 * ETlsError.
 */
#include "net/tls/tls_selfsigned.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "net/tls/tls_settings.h"

namespace {

using TKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using TX509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using TBioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

[[noreturn]] void Fail(const char* what) {
  throw ETlsError(std::string("Certificate generation failed: ") + what);
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // The pointer refers to the BIO's own buffer, so the text is copied before the BIO's owner frees
  // it.
  long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(len));
}

TKeyPtr ReadKey(const std::string& pem) {
  TBioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  return TKeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                 EVP_PKEY_free);
}

TX509Ptr ReadCert(const std::string& pem) {
  TBioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  return TX509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                  X509_free);
}

void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The subject certificate is passed so that the "hash" subject key identifier can read its
  // public key; the key must therefore be set before AddExt is called.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) Fail("extension");
  // X509_add_ext stores its own copy, so the local extension is freed right after.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

TTlsKeyPair MakeTlsCertificate(const TTlsCertRequest& r) {
  TKeyPtr key(r.KeyType == tktEcP256 ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048), EVP_PKEY_free);
  if (!key) Fail("key");

  TX509Ptr cert(X509_new(), X509_free);
  if (!cert) Fail("certificate");
  // Version numbers are zero-based: 2 means X.509 v3, which the extensions below require.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the 16-byte big-endian value from being read as a negative DER
  // integer.
  serial[0] &= 0x7F;  // positive
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(r.NotBeforeOffsetSec));
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(r.NotAfterOffsetSec));
  X509_set_pubkey(cert.get(), key.get());

  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(r.CommonName.c_str()), -1, -1,
                             0);

  TX509Ptr issuerCert(nullptr, X509_free);
  TKeyPtr issuerKey(nullptr, EVP_PKEY_free);
  if (!r.IssuerCertPem.empty()) {
    issuerCert = ReadCert(r.IssuerCertPem);
    issuerKey = ReadKey(r.IssuerKeyPem);
    // Both issuer PEM texts must parse; the new certificate takes the issuer's subject as its
    // issuer name, and the issuer key signs it below.
    if (!issuerCert || !issuerKey) Fail("issuer");
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert.get()));
  } else {
    X509_set_issuer_name(cert.get(), name);
  }
  X509* issuerForExt = issuerCert ? issuerCert.get() : cert.get();
  if (r.IsCA) {
    AddExt(cert.get(), issuerForExt, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(cert.get(), issuerForExt, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExt(cert.get(), issuerForExt, NID_basic_constraints, "CA:FALSE");
    std::string san = "DNS:" + r.CommonName + ",DNS:localhost,IP:127.0.0.1,IP:::1";
    AddExt(cert.get(), issuerForExt, NID_subject_alt_name, san.c_str());
    AddExt(cert.get(), issuerForExt, NID_ext_key_usage, "serverAuth");
  }
  AddExt(cert.get(), issuerForExt, NID_subject_key_identifier, "hash");

  // Without an issuer the certificate is signed with its own new key, which makes it self-signed.
  if (X509_sign(cert.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()) <= 0)
    Fail("signature");

  TTlsKeyPair out;
  TBioPtr cbio(BIO_new(BIO_s_mem()), BIO_free);
  if (!cbio || PEM_write_bio_X509(cbio.get(), cert.get()) != 1) Fail("certificate PEM");
  out.CertPem = BioText(cbio.get());
  TBioPtr kbio(BIO_new(BIO_s_mem()), BIO_free);
  // No cipher is passed, so the key is written unencrypted in PKCS#8 form.
  if (!kbio ||
      PEM_write_bio_PrivateKey(kbio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    Fail("key PEM");
  out.KeyPem = BioText(kbio.get());
  return out;
}

// Accepts any PEM private key the reader understands and writes it unencrypted in the traditional
// form.
std::string ToTraditionalKeyPem(const std::string& pkcs8Pem) {
  TKeyPtr key = ReadKey(pkcs8Pem);
  if (!key) Fail("key");
  TBioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0,
                                                   nullptr, nullptr) != 1)
    Fail("key PEM");
  return BioText(bio.get());
}
