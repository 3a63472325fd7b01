// Security file: the text as the TLS layer reads it (through a file, as at start-up), each
// stored part decoded and found, the certificate summary logged at start-up, and the PEM
// extraction the set-up tools apply to what they are given.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "infra/errors/exception_base.h"
#include "infra/tavro_protocol.h"
#include "net/tls/security_file.h"
#include "net/tls/security_file_codec.h"
#include "net/tls/security_file_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::AsText(data, size);
  const std::string path = fuzz::TempDir() + "/" + std::string(kSecurityFileName);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(input.data(), input.size());

  // A fixed moment keeps the run repeatable.
  const std::time_t now = 1796083200;  // 2026-12-01
  (void)SecurityFileCertificateSummary(path, now);

  if (auto text = ReadSecurityFileText(path)) {
    for (std::string_view type : {kSecurityTypeCert, kSecurityTypeKey, kSecurityTypeCA}) {
      try {
        std::string out;
        (void)TSecurityXML::GetDecodedSecurityData(*text, type, out);
        (void)TSecurityXML::GetEncodedSecurityData(*text, type, out);
        (void)SecurityElementDecode(*text, "security", type);
        (void)SecurityElementFind(*text, "security", type);
      } catch (const ERQBase&) {
        // Malformed XML raises; the TLS layer reports it.
      }
    }
  }
  (void)ExtractFirstCertificatePem(input);
  (void)ExtractPkcs8KeyPem(input);
  (void)ExtractCaPem(input);
  return 0;
}
