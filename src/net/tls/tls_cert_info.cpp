/*
 * Turns one PEM certificate into a TCertInfo with its names, serial, validity and, optionally, the
 * RSA modulus, using OpenSSL. ReadCertInfo parses the first certificate in the text and fills the
 * record through small helpers. These convert names to text and ASN.1 times to UTC seconds, which
 * FormatLocalDateTime then renders in local time.
 */
#include "net/tls/tls_cert_info.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

namespace {

std::string NameOneLine(const X509_NAME* name) {
  if (!name) return {};
  // With a null buffer OpenSSL allocates the text itself, so it is copied and then released with
  // OPENSSL_free.
  char* s = X509_NAME_oneline(name, nullptr, 0);
  std::string text = s ? s : "";
  OPENSSL_free(s);
  return text;
}

std::string NameCN(const X509_NAME* name) {
  if (!name) return {};
  // Searching from -1 finds the first commonName entry; a name without one gives an empty string.
  int idx = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (idx < 0) return {};
  const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, idx));
  unsigned char* utf8 = nullptr;
  int len = ASN1_STRING_to_UTF8(&utf8, data);
  if (len < 0) return {};
  std::string text(reinterpret_cast<char*>(utf8), static_cast<size_t>(len));
  OPENSSL_free(utf8);
  return text;
}

std::time_t AsnTimeToUtc(const ASN1_TIME* t) {
  struct tm tmv {};
  // A missing or unparsable time becomes 0, which later formats as the epoch in local time; timegm
  // reads the fields as UTC.
  if (!t || ASN1_TIME_to_tm(t, &tmv) != 1) return 0;
  return timegm(&tmv);
}

}  // namespace

std::string FormatLocalDateTime(std::time_t t) {
  struct tm lt {};
  localtime_r(&t, &lt);
  char buf[64];  // room for any int, so nothing is cut
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d", lt.tm_mday, lt.tm_mon + 1,
                lt.tm_year + 1900, lt.tm_hour, lt.tm_min);
  return buf;
}

bool ReadCertInfo(std::string_view pem, TCertInfo& info, TCertInfoOpts opts) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return false;
  std::unique_ptr<X509, decltype(&X509_free)> cert(
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  if (!cert) return false;
  info.CertInfoOpts = opts;
  info.subjectfull = NameOneLine(X509_get_subject_name(cert.get()));
  info.SubjectCN = NameCN(X509_get_subject_name(cert.get()));
  info.Issuer = NameOneLine(X509_get_issuer_name(cert.get()));
  // When the serial cannot be converted, serialnumber keeps whatever the record held before.
  if (BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert.get()), nullptr)) {
    char* hex = BN_bn2hex(bn);
    info.serialnumber = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
  }
  info.NotBeforeUTC = AsnTimeToUtc(X509_get0_notBefore(cert.get()));
  info.NotAfterUTC = AsnTimeToUtc(X509_get0_notAfter(cert.get()));
  info.NotBeforeLoc = FormatLocalDateTime(info.NotBeforeUTC);
  info.NotAfterLoc = FormatLocalDateTime(info.NotAfterUTC);
  // Cleared on every successful read, so a modulus from an earlier certificate never remains; the
  // "n" parameter exists only for RSA keys, so other key types leave it empty.
  info.PublicKeyModulus.clear();
  if (opts.Has(cioGetPublicKey)) {
    EVP_PKEY* key = X509_get0_pubkey(cert.get());
    BIGNUM* n = nullptr;
    if (key && EVP_PKEY_get_bn_param(key, "n", &n) == 1 && n) {
      info.PublicKeyModulus.resize(static_cast<size_t>(BN_num_bytes(n)));
      BN_bn2bin(n, info.PublicKeyModulus.data());
      BN_free(n);
    }
  }
  return true;
}
