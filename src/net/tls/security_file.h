#pragma once
// The security file ("qpxwsbnc_qcsfcw.wrx"): server certificate, its private key and CA
// certificates, each stored as a secured element below a `security` root. Written by
// set-up tools from PEM files, read by the TLS layer when listening starts.
#include <optional>
#include <string>
#include <string_view>

#include "infra/errors/exception_base.h"
#include "infra/tavro_protocol.h"

TAVRO_EXCEPTION_CLASS(ESecurityXML, ERQBase);

inline constexpr std::string_view kSecurityTypeCert = "security1";
inline constexpr std::string_view kSecurityTypeKey = "security2";
inline constexpr std::string_view kSecurityTypeCA = "security3";

class TSecurityXML {
 public:
  // Written as the root's description attribute when not empty.
  std::string SecurityXmlDescription;

  // Builds the file from PEM files (an empty name skips that part) and writes it with
  // owner-only permissions; with aDeleteAfter the PEM files are deleted afterwards.
  void SaveSecurityFromFiles(const std::string& certfn, const std::string& certkeyfn,
                             const std::string& cacertfn, const std::string& securityxmlfn,
                             bool aDeleteAfter);
  // File text from PEM texts (each may be empty; then its element is left out).
  void SaveSecurity(std::string_view certdata, std::string_view keydata, std::string_view cadata,
                    std::string& xmldata) const;
  // One element of the file text, decoded (the PEM text) or still encoded (the element's
  // XML). False when the element is missing or does not decode; raises on malformed XML.
  static bool GetDecodedSecurityData(std::string_view xmlText, std::string_view datatype,
                                     std::string& data);
  static bool GetEncodedSecurityData(std::string_view xmlText, std::string_view datatype,
                                     std::string& data);
  // Writes the stored parts back to PEM files (empty name = skip that part; a part the
  // file lacks writes nothing). Raises "Destination file %s exists" with aFailIfExists.
  void SaveSecurityToFiles(const std::string& securityxmlfn, const std::string& certfn,
                           const std::string& certkeyfn, const std::string& cacertfn,
                           bool aFailIfExists) const;
  // True when the part existed and was written.
  bool SaveSecurityToFileOne(std::string_view xmlText, std::string_view datatype,
                             const std::string& fn, bool aFailIfExists) const;
};

// The file's text as UTF-8 (a file in the single-byte code page is converted); nothing when
// the file cannot be read.
std::optional<std::string> ReadSecurityFileText(const std::string& path);
// Writes bytes to a file readable and writable by its owner only (0600 on POSIX), replacing
// it. Raises ESecurityXML with failMessage.
void WriteOwnerOnlyFile(const std::string& path, std::string_view bytes,
                        const std::string& failMessage);

// PEM block extraction used when writing the file; a text without the begin marker looked
// for is taken whole.
std::string ExtractFirstCertificatePem(std::string_view text);
std::string ExtractPkcs8KeyPem(std::string_view text);
std::string ExtractCaPem(std::string_view text);
