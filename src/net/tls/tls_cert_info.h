#pragma once
// Summary of one X.509 certificate, read from PEM text.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_types.h"

enum class TCertInfoOpt { cioGetPublicKey };
using enum TCertInfoOpt;
using TCertInfoOpts = TEnumSet<TCertInfoOpt>;

struct TCertInfo {
  std::string info_FileName;
  std::string serialnumber;  // upper-case hexadecimal
  std::string subjectfull;   // one-line form "/C=../CN=.."
  std::string SubjectCN;
  std::string Issuer;  // one-line form
  std::time_t NotBeforeUTC = 0;
  std::time_t NotAfterUTC = 0;
  std::string NotBeforeLoc;  // local time "dd.mm.yyyy hh:nn"
  std::string NotAfterLoc;
  std::vector<uint8_t> PublicKeyModulus;  // RSA keys only, with cioGetPublicKey
  TCertInfoOpts CertInfoOpts;
};

// Input of a client-certificate fingerprint.
struct TCertInfoHashData {
  std::string CIH_CertName;
  std::string CIH_SerialNumber;
};

// Reads the first certificate of a PEM text. False when none can be read.
bool ReadCertInfo(std::string_view pem, TCertInfo& info, TCertInfoOpts opts = {});
// "dd.mm.yyyy hh:nn" in local time.
std::string FormatLocalDateTime(std::time_t t);
