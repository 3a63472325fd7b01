#pragma once
// Helpers of tavro-secfile that need no command line: names a certificate may be issued to,
// its subject alternative names, dates, and file access whose errors say why.
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A failure the user can act on; the text names the file or step and the reason.
struct ESecfileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// RFC 1123 host name: dot-separated labels of 1..63 letters, digits and hyphens, no hyphen
// at either end of a label, at most 253 characters, the last label not all digits.
bool IsHostName(std::string_view name);
// IPv4 or IPv6 address text.
bool IsIpAddress(std::string_view text);

// Subject alternative names for a server certificate issued to cn (a host name or an IP
// address), with localhost, 127.0.0.1 and ::1 for trying it on the display computer; each
// name once ("DNS:pos2", "IP:127.0.0.1", ...). Raises ESecfileError for any other cn.
std::vector<std::string> SubjectAltNamesFor(std::string_view cn);
// The same certificate with its subject alternative names replaced, signed again with key.
// Raises ESecfileError with OpenSSL's reason.
std::string ReplaceSubjectAltNames(const std::string& certPem, const std::string& keyPem,
                                   const std::vector<std::string>& names);
// The names of a certificate's subjectAltName extension as above (empty when it has none).
std::vector<std::string> CertificateSubjectAltNames(const std::string& certPem);

// "2026-12-13T02:10:00Z"
std::string FormatIso8601Utc(std::time_t t);

// OpenSSL's text of the oldest queued error ("no reason given" when the queue is empty);
// empties the queue.
std::string OpenSslErrorText();

// Whole file; raises ESecfileError "<missingText><path>: <reason>" when it is not there,
// else "cannot read <path>: <reason>".
std::string ReadFileWithReason(const std::string& path, const std::string& missingText);
// Writes bytes to a file readable by its owner only (mode 0600), replacing it; raises
// ESecfileError "cannot write <path>: <reason>".
void WriteOwnerOnlyWithReason(const std::string& path, std::string_view bytes);
// Creates the folder and its parents when missing; raises ESecfileError with the reason, or
// when path exists and is no folder.
void CreateFolderWithReason(const std::string& path);
