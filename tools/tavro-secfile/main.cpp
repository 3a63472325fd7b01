// tavro-secfile: the display's security file from the command line.
//   create      PEM files -> security file
//   export      security file -> PEM files
//   info        certificate summary of a security file
//   selfsigned  new key + self-signed certificate straight into a security file
// Exit codes: 0 done, 1 failure, 2 bad usage.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "infra/tavro_version.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"
#include "net/tls/security_file.h"
#include "net/tls/security_file_summary.h"
#include "net/tls/tls_cert_info.h"
#include "net/tls/tls_selfsigned.h"
#include "net/tls/tls_settings.h"
#include "secfile_util.h"
#include "tool_args.h"

namespace fs = std::filesystem;

namespace {

// Exit codes as the help texts state: main returns kExitUsage for a TUsageError and kExitFailure
// for any other exception.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Printed to stdout when help is asked for. It goes to stderr with exit code 2 when no command, or
// an unknown one, is given.
const char* const kMainHelp =
    "Usage: tavro-secfile <command> [options]\n"
    "\n"
    "Writes and reads the display's security file (qpxwsbnc_qcsfcw.wrx), which holds the\n"
    "HTTPS server certificate, its private key and optional CA certificates.\n"
    "Copy the file into the display's settings folder: for an installed display\n"
    "~/.config/TavroDisplay/Settings/ (under $XDG_CONFIG_HOME when it is set), for a\n"
    "portable copy Settings/ beside the program. 'TavroDisplay --help' names the folder\n"
    "in use.\n"
    "\n"
    "Commands:\n"
    "  create      write a security file from PEM files\n"
    "  export      write the PEM files stored in a security file, the private key\n"
    "              included (in the clear, readable by its owner only)\n"
    "  info        show the certificates of a security file\n"
    "  selfsigned  make a new key and self-signed certificate into a security file\n"
    "\n"
    "Run 'tavro-secfile <command> --help' for the options of a command;\n"
    "'tavro-secfile --version' prints the version.\n"
    "Exit codes: 0 done, 1 failure, 2 bad usage.\n";

const char* const kCreateHelp =
    "Usage: tavro-secfile create --cert CERT.pem --key KEY.pem [--ca CA.pem]\n"
    "                            [--description TEXT] [--out FILE] [--force]\n"
    "\n"
    "  --cert FILE         server certificate (the first certificate block is stored)\n"
    "  --key FILE          its private key, unencrypted PEM\n"
    "  --ca FILE           CA certificate(s) (optional)\n"
    "  --description TEXT  description stored in the file\n"
    "  --out FILE          output (default: ./qpxwsbnc_qcsfcw.wrx)\n"
    "  --force             replace an existing output file\n"
    "The output is readable by its owner only.\n";

const char* const kExportHelp =
    "Usage: tavro-secfile export FILE --out-dir DIR [--force]\n"
    "\n"
    "Writes cert.pem, key.pem and ca.pem (the parts the file holds) into DIR, which is\n"
    "created when missing.\n"
    "  --force  replace existing PEM files in DIR\n"
    "key.pem is the server's PRIVATE KEY IN THE CLEAR (unencrypted PEM, file mode 0600):\n"
    "whoever can read it can impersonate the display. Keep it on the display computer and\n"
    "delete it when done; a cash register needs only cert.pem.\n";

const char* const kInfoHelp =
    "Usage: tavro-secfile info FILE\n"
    "\n"
    "Shows the parts the file holds, the server certificate's subject, issuer, validity\n"
    "(ISO 8601, UTC), subject alternative names, serial number and SHA-256 fingerprint,\n"
    "then the certificate summary the display logs when it starts, in the display's own\n"
    "(Czech) words, with its warning when a certificate expires within 30 days.\n"
    "The key is never shown.\n";

// CmdSelfSigned enforces the 1..36500 range and the default of 825 days given here.
const char* const kSelfSignedHelp =
    "Usage: tavro-secfile selfsigned --cn NAME [--days N] [--key-type rsa|ec]\n"
    "                                [--description TEXT] [--out FILE] [--force]\n"
    "\n"
    "  --cn NAME           host name or IP address the certificate is issued to (the\n"
    "                      display computer's network name); the subject alternative\n"
    "                      names are NAME, localhost, 127.0.0.1 and ::1, each once\n"
    "  --days N            validity in days, 1..36500 (default 825)\n"
    "  --key-type T        rsa (2048 bit, default) or ec (P-256)\n"
    "  --description TEXT  description stored in the file\n"
    "  --out FILE          output (default: ./qpxwsbnc_qcsfcw.wrx)\n"
    "  --force             replace an existing output file\n"
    "The key is written only into the security file (until you run 'export'); the\n"
    "certificate's SHA-256 fingerprint is printed so that the cash register can be told\n"
    "which certificate to expect.\n";

// Thrown for bad usage. main turns it into exit code 2 and a hint to run the command's --help,
// unlike other exceptions, which give exit code 1.
struct TUsageError {
  std::string message;
};

// Options of the form --name VALUE or --flag, and positional arguments.
struct TArgs {
  // Option name to its value. Under this tool's rules a value option given twice is refused, so
  // each name comes from a single argument.
  std::map<std::string, std::string> values;
  // Names of the flags given, in the order given.
  std::vector<std::string> flags;
  std::vector<std::string> positional;
  bool help = false;

  bool Has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
  }
  std::optional<std::string> Value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// This tool's command line as it has always been: no "--name=value" and no "--"; "-x" is a
// file name, and a value option is given once.
TArgs ParseArgs(int argc, char** argv, const std::vector<std::string>& valueOpts,
                const std::vector<std::string>& flagOpts) {
  std::vector<TToolOption> known;
  for (const auto& name : valueOpts) known.push_back({name, true});
  for (const auto& name : flagOpts) known.push_back({name, false});
  // Values must follow as a separate argument, "--" is not special, a leading dash may start a
  // file name, value options may appear once, and -h or --help sets help.
  const TToolArgsRules rules{.inlineValues = false,
                             .endOfOptions = false,
                             .dashIsArgument = true,
                             .valueOnce = true,
                             .helpOption = true};
  TToolArgs parsed;
  try {
    // argv + 2 skips the program name and the command, so only the command's own arguments are
    // scanned.
    parsed = ScanToolArgs({argv + 2, argv + argc}, known, rules);
  } catch (const EToolArgs& e) {
    // Every other error kind is reported as an unknown option; with inlineValues off, a
    // "--force=x" is itself reported as unknown.
    if (e.kind == EToolArgs::TKind::tkNeedsValue)
      throw TUsageError{"option " + e.option + " needs a value"};
    if (e.kind == EToolArgs::TKind::tkTwice)
      throw TUsageError{"option " + e.option + " given twice"};
    throw TUsageError{"unknown option " + e.option};
  }
  TArgs a;
  a.help = parsed.help;
  a.positional = std::move(parsed.positional);
  // Names listed in flagOpts become flags and carry no value; every other name is a value option.
  for (auto& [name, value] : parsed.options) {
    if (std::find(flagOpts.begin(), flagOpts.end(), name) != flagOpts.end())
      a.flags.push_back(name);
    else
      a.values[name] = std::move(value);
  }
  return a;
}

// An empty value counts as missing, so "--cert ''" is a usage error just like omitting --cert.
std::string Required(const TArgs& a, const std::string& name) {
  auto v = a.Value(name);
  if (!v || v->empty()) throw TUsageError{"missing " + name};
  return *v;
}

// Falls back to kSecurityFileName, relative to the current directory, when --out is absent or
// empty.
std::string OutputPath(const TArgs& a) {
  auto out = a.Value("--out");
  return out && !out->empty() ? *out : std::string(kSecurityFileName);
}

// Each command calls this before reading any input or generating a key, so an existing output
// stops it before any work is done.
void RefuseExisting(const std::string& path, bool force) {
  if (!force && fs::exists(path))
    throw std::runtime_error(path + " exists (use --force to replace it)");
}

// Reads the first certificate in the PEM text and returns the SHA-256 digest of its DER encoding
// as colon-separated hex. Returns an empty string if no certificate can be read.
std::string Sha256Fingerprint(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* x = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  std::string out;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (x && X509_digest(x, EVP_sha256(), md, &len) == 1) {
    out = HexText(md, len, ':');
  }
  X509_free(x);
  BIO_free(bio);
  return out;
}

bool ReadsAsCertificate(const std::string& pem) {
  // Clears OpenSSL's error queue, so that a later OpenSslErrorText() names this parse's reason and
  // not an older one.
  ERR_clear_error();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* x = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  bool ok = x != nullptr;
  X509_free(x);
  BIO_free(bio);
  return ok;
}

// The display would fail every handshake with these: refuse them here, with OpenSSL's reason.
void CheckPemPair(const std::string& cert, const std::string& certFile, const std::string& key,
                  const std::string& keyFile) {
  // Clears the queue for the same reason; each of the three throws below appends OpenSSL's current
  // reason.
  ERR_clear_error();
  BIO* cbio = BIO_new_mem_buf(cert.data(), static_cast<int>(cert.size()));
  X509* x = cbio ? PEM_read_bio_X509(cbio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(cbio);
  if (!x) throw std::runtime_error("no certificate in " + certFile + ": " + OpenSslErrorText());
  BIO* kbio = BIO_new_mem_buf(key.data(), static_cast<int>(key.size()));
  EVP_PKEY* k = kbio ? PEM_read_bio_PrivateKey(kbio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(kbio);
  if (!k) {
    X509_free(x);
    throw std::runtime_error("no unencrypted private key in " + keyFile + ": " +
                             OpenSslErrorText());
  }
  // X509_check_private_key returns 1 only when the certificate's public key matches the private
  // key.
  bool match = X509_check_private_key(x, k) == 1;
  X509_free(x);
  EVP_PKEY_free(k);
  if (!match)
    throw std::runtime_error("the key in " + keyFile + " does not belong to the certificate in " +
                             certFile + ": " + OpenSslErrorText());
}

// Drops a '\r' only where a '\n' follows it: "a\r\nb\r" becomes "a\nb\r".
std::string CrLfToLf(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Parses the options, checks the output path is free, reads and extracts the three inputs,
// verifies them, builds the XML and writes it readable by its owner only.
int CmdCreate(int argc, char** argv) {
  TArgs a =
      ParseArgs(argc, argv, {"--cert", "--key", "--ca", "--description", "--out"}, {"--force"});
  if (a.help) {
    std::cout << kCreateHelp;
    return kExitOk;
  }
  // create takes no positional arguments; the first one given is named in the error.
  if (!a.positional.empty()) throw TUsageError{"unexpected argument " + a.positional[0]};
  const std::string certFile = Required(a, "--cert");
  const std::string keyFile = Required(a, "--key");
  const std::string caFile = a.Value("--ca").value_or("");
  const std::string out = OutputPath(a);
  RefuseExisting(out, a.Has("--force"));
  const std::string cert =
      ExtractFirstCertificatePem(ReadFileWithReason(certFile, "Certificate not found "));
  const std::string key =
      ExtractPkcs8KeyPem(ReadFileWithReason(keyFile, "Certificate key not found "));
  const std::string ca =
      caFile.empty() ? std::string()
                     : ExtractCaPem(ReadFileWithReason(caFile, "CA Certificate not found "));
  // Runs only after every input has been read, and before anything is written, so a mismatched
  // pair leaves no output file.
  CheckPemPair(cert, certFile, key, keyFile);
  if (!ca.empty() && !ReadsAsCertificate(ca))
    throw std::runtime_error("no CA certificate in " + caFile + ": " + OpenSslErrorText());
  TSecurityXML sx;
  sx.SecurityXmlDescription = a.Value("--description").value_or("");
  std::string xml;
  // SaveSecurity builds the file's XML text from the three PEM texts; ca is empty when --ca was
  // not given.
  sx.SaveSecurity(cert, key, ca, xml);
  // 8-bit text in the single-byte code page, as the readers of this file expect.
  WriteOwnerOnlyWithReason(out, Utf8ToCp1250(xml));
  std::cout << "Security file written: " << out << "\n";
  return kExitOk;
}

// The security file's text; the error names the reason when it cannot be read.
std::string ReadSecurityText(const std::string& file) {
  ReadFileWithReason(file, "SecurityXMLFile not found ");
  auto text = ReadSecurityFileText(file);
  if (!text) throw std::runtime_error("cannot read " + file + ": not a text in a known encoding");
  return *text;
}

// Every target is checked before the folder is created or anything is written, so without --force
// one existing PEM file stops the whole export.
int CmdExport(int argc, char** argv) {
  TArgs a = ParseArgs(argc, argv, {"--out-dir"}, {"--force"});
  if (a.help) {
    std::cout << kExportHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1) throw TUsageError{"export needs exactly one FILE"};
  const std::string file = a.positional[0];
  const std::string dir = Required(a, "--out-dir");
  const std::string text = ReadSecurityText(file);
  // true when --force is absent: an existing PEM file then stops the export.
  const bool fail = !a.Has("--force");
  const struct {
    std::string_view type;
    const char* name;
  } parts[] = {
      {kSecurityTypeCert, "cert.pem"}, {kSecurityTypeKey, "key.pem"}, {kSecurityTypeCA, "ca.pem"}};
  std::vector<std::pair<std::string, std::string>> targets;  // path, PEM text
  for (const auto& p : parts) {
    std::string pem;
    // A part the file does not hold is skipped, so a file with only a certificate writes only
    // cert.pem.
    if (!TSecurityXML::GetDecodedSecurityData(text, p.type, pem)) continue;
    std::string target = (fs::path(dir) / p.name).string();
    if (fail && fs::exists(target))
      throw std::runtime_error("Destination file " + target + " exists (use --force)");
    targets.emplace_back(target, pem);
  }
  if (targets.empty()) throw std::runtime_error("The file holds no certificate or key: " + file);
  // The folder is created only after all checks have passed.
  CreateFolderWithReason(dir);
  for (const auto& [target, pem] : targets) {
    WriteOwnerOnlyWithReason(target, pem);
    std::cout << "Written: " << target << "\n";
  }
  return kExitOk;
}

int CmdInfo(int argc, char** argv) {
  TArgs a = ParseArgs(argc, argv, {}, {});
  if (a.help) {
    std::cout << kInfoHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1) throw TUsageError{"info needs exactly one FILE"};
  const std::string file = a.positional[0];
  const std::string text = ReadSecurityText(file);
  std::string cert, key, ca;
  bool hasCert = false, hasKey = false, hasCa = false;
  // Any decoding error is reported as a single message naming the file.
  try {
    hasCert = TSecurityXML::GetDecodedSecurityData(text, kSecurityTypeCert, cert);
    hasKey = TSecurityXML::GetDecodedSecurityData(text, kSecurityTypeKey, key);
    hasCa = TSecurityXML::GetDecodedSecurityData(text, kSecurityTypeCA, ca);
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot read " + file + " as a security file: " + e.what());
  }
  std::cout << "File: " << file << "\n";
  std::cout << "Parts: certificate " << (hasCert ? "yes" : "no") << ", key "
            << (hasKey ? "yes" : "no") << ", CA " << (hasCa ? "yes" : "no") << "\n";
  TCertInfo info;
  // A certificate that is present but unreadable is reported on stderr, and the summary below is
  // still printed.
  if (hasCert && ReadCertInfo(cert, info)) {
    std::string names;
    // Joins the names with ", ", so three names give "a, b, c".
    for (const auto& n : CertificateSubjectAltNames(cert)) names += (names.empty() ? "" : ", ") + n;
    std::cout << "Subject: " << info.subjectfull << "\n";
    std::cout << "Issuer: " << info.Issuer << "\n";
    std::cout << "Valid from: " << FormatIso8601Utc(info.NotBeforeUTC) << "\n";
    std::cout << "Valid until: " << FormatIso8601Utc(info.NotAfterUTC) << "\n";
    std::cout << "Names: " << (names.empty() ? "-" : names) << "\n";
    std::cout << "Serial: " << info.serialnumber << "\n";
    std::cout << "SHA-256: " << Sha256Fingerprint(cert) << "\n";
  } else if (hasCert) {
    std::cerr << "tavro-secfile: the certificate in " << file
              << " cannot be read: " << OpenSslErrorText() << "\n";
  }
  // Built from the file itself and the current time, whatever the part checks above found.
  TSecurityFileSummary s = SecurityFileCertificateSummary(file, std::time(nullptr));
  std::cout << "\nSummary as the display logs it:\n" << CrLfToLf(s.Text);
  // Ends the summary with a newline when its text lacks one.
  if (!s.Text.empty() && s.Text.back() != '\n') std::cout << "\n";
  // Exits with 1 only after everything has been printed. When both parts are missing, only the
  // certificate is named.
  if (!hasCert || !hasKey) {
    std::cerr << "tavro-secfile: the file lacks " << (!hasCert ? "the certificate" : "the key")
              << "; HTTPS handshakes will fail\n";
    return kExitFailure;
  }
  return kExitOk;
}

int CmdSelfSigned(int argc, char** argv) {
  TArgs a = ParseArgs(argc, argv, {"--cn", "--days", "--key-type", "--description", "--out"},
                      {"--force"});
  if (a.help) {
    std::cout << kSelfSignedHelp;
    return kExitOk;
  }
  if (!a.positional.empty()) throw TUsageError{"unexpected argument " + a.positional[0]};
  TTlsCertRequest r;
  r.CommonName = Required(a, "--cn");
  std::vector<std::string> altNames;
  try {
    // A name SubjectAltNamesFor rejects is treated as bad usage (exit code 2), not as a failure.
    altNames = SubjectAltNamesFor(r.CommonName);
  } catch (const ESecfileError& e) {
    throw TUsageError{e.what()};
  }
  int days = 825;
  if (auto d = a.Value("--days")) {
    // The whole text must be a number: "30x" leaves p short of the end and is refused, and "0" or
    // "36501" fail the range check.
    auto [p, ec] = std::from_chars(d->data(), d->data() + d->size(), days);
    if (ec != std::errc() || p != d->data() + d->size() || days < 1 || days > 36500)
      throw TUsageError{"--days must be a whole number from 1 to 36500"};
  }
  // Widened before multiplying: 36500 days is 3,153,600,000 s, beyond a 32-bit int, and the
  // default 825 days is 71,280,000 s.
  r.NotAfterOffsetSec = static_cast<int64_t>(days) * 86400;
  const std::string keyType = a.Value("--key-type").value_or("rsa");
  if (keyType == "rsa")
    r.KeyType = tktRsa2048;
  else if (keyType == "ec")
    r.KeyType = tktEcP256;
  else
    throw TUsageError{"--key-type must be rsa or ec"};
  // The output is checked before the key is generated.
  const std::string out = OutputPath(a);
  RefuseExisting(out, a.Has("--force"));

  // Cleared so that the catch below reports the reason for this generation failure.
  ERR_clear_error();
  TTlsKeyPair pair;
  try {
    pair = MakeTlsCertificate(r);
  } catch (const ETlsError& e) {
    throw std::runtime_error(std::string(e.what()) + ": " + OpenSslErrorText());
  }
  // The certificate is rebuilt with the names from SubjectAltNamesFor, using the new key.
  pair.CertPem = ReplaceSubjectAltNames(pair.CertPem, pair.KeyPem, altNames);
  TSecurityXML sx;
  // Without --description, the text is "self-signed " followed by the common name.
  sx.SecurityXmlDescription = a.Value("--description").value_or("self-signed " + r.CommonName);
  std::string xml;
  // A self-signed file stores no CA part.
  sx.SaveSecurity(pair.CertPem, pair.KeyPem, "", xml);
  // Encoded the same way as in CmdCreate.
  WriteOwnerOnlyWithReason(out, Utf8ToCp1250(xml));
  std::cout << "Security file written: " << out << "\n";
  std::cout << "Subject: /CN=" << r.CommonName << ", valid " << days << " days\n";
  std::string names;
  for (const auto& n : altNames) names += (names.empty() ? "" : ", ") + n;
  std::cout << "Names: " << names << "\n";
  // The fingerprint lets the cash register be told which certificate to expect.
  std::cout << "SHA-256: " << Sha256Fingerprint(pair.CertPem) << "\n";
  return kExitOk;
}

}  // namespace

// Dispatches on the first argument to a command; each command parses only the arguments after it.
int main(int argc, char** argv) {
  // With no command, the help goes to stderr with the usage exit code.
  if (argc < 2) {
    std::cerr << kMainHelp;
    return kExitUsage;
  }
  const std::string cmd = argv[1];
  try {
    // Help and version are recognised only as the first argument; after a command, --help goes to
    // that command's own parser.
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
      std::cout << kMainHelp;
      return kExitOk;
    }
    if (cmd == "--version") {
      std::cout << "tavro-secfile " << kTavroVersion << "\n";
      return kExitOk;
    }
    if (cmd == "create") return CmdCreate(argc, argv);
    if (cmd == "export") return CmdExport(argc, argv);
    if (cmd == "info") return CmdInfo(argc, argv);
    if (cmd == "selfsigned") return CmdSelfSigned(argc, argv);
    std::cerr << "tavro-secfile: unknown command " << cmd << "\n\n" << kMainHelp;
    return kExitUsage;
  } catch (const TUsageError& e) {
    std::cerr << "tavro-secfile " << cmd << ": " << e.message << "\n"
              << "Run 'tavro-secfile " << cmd << " --help' for usage.\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "tavro-secfile " << cmd << ": " << e.what() << "\n";
    return kExitFailure;
  }
}
