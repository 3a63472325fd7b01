/*
 * Handles the option that sets the admin password: it finds the option among the command-line
 * parts, takes its password source, then reads, checks, hashes and stores the password.
 * AdminPasswordSource uses IsAdminPasswordOption to find the option and its FILE.
 * SetAdminPasswordCommand then reads the password from the first line of that file, from the first
 * piped line of standard input, or from two terminal prompts. It writes the hash as [Admin]
 * PasswordHash into the settings file. Every outcome is an exit code plus a message; exceptions
 * while writing are caught and become exit code 1.
 */
#include "app/settings/admin_password_command.h"

#include <filesystem>
#include <fstream>

#include "infra/cmd_line.h"
#include "infra/files/app_paths.h"
#include "infra/ini/ini_file.h"
#include "infra/secure/admin_password.h"
#include "infra/secure/terminal_password.h"

namespace {

constexpr const char* kOption = "set-admin-password";

// Returns nullopt only when getline extracted nothing at all. A file holding just a newline gives
// an empty string, which AdminPasswordProblem then judges. A trailing CR from a CRLF file is
// dropped, so "secret\r\n" yields "secret".
std::optional<std::string> FirstLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line) && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// Accepts one or two leading dashes, then the exact option name followed by end of text or '='. So
// "--set-admin-password-x" and a dash-less "set-admin-password" are rejected, while
// "-set-admin-password=pw.txt" matches.
bool IsAdminPasswordOption(std::string_view part) {
  if (part.starts_with("--"))
    part.remove_prefix(2);
  else if (part.starts_with("-"))
    part.remove_prefix(1);
  else
    return false;
  if (!part.starts_with(kOption)) return false;
  part.remove_prefix(std::string_view(kOption).size());
  return part.empty() || part.front() == '=';
}

std::optional<std::string> AdminPasswordSource(const TCmdLineRQ& cmd) {
  const std::vector<std::string>& parts = cmd.Parts();
  // Starts at 1, so parts[0] is never examined; the first matching part wins and later ones are
  // ignored.
  for (size_t i = 1; i < parts.size(); ++i) {
    if (!IsAdminPasswordOption(parts[i])) continue;
    const size_t eq = parts[i].find('=');
    // Everything after the first '=' is the source, possibly empty: "--set-admin-password=" gives
    // "".
    if (eq != std::string::npos) return parts[i].substr(eq + 1);
    // Without '=', the next part is taken whatever it is, even another option. At the end of the
    // list an empty string marks the missing FILE, which SetAdminPasswordCommand turns into exit
    // code 2.
    return i + 1 < parts.size() ? parts[i + 1] : std::string();
  }
  return std::nullopt;
}

int SetAdminPasswordCommand(const std::string& source, const std::string& settingsFile,
                            std::istream& standardInput, bool standardInputIsTerminal,
                            std::string& message) {
  if (source.empty()) {
    message =
        "--set-admin-password needs a file with the password on its first line, or - "
        "to type it";
    return 2;
  }
  std::optional<std::string> password;
  // On a terminal the password is asked twice. The second prompt is skipped when the first gives
  // nothing, and a mismatch returns before the settings file is touched.
  if (source == "-" && standardInputIsTerminal) {
    password = ReadPasswordFromTerminal("New admin password: ");
    std::optional<std::string> again =
        password ? ReadPasswordFromTerminal("The same again: ") : std::nullopt;
    if (!password || !again) {
      message = "no password typed";
      return 2;
    }
    if (*again != *password) {
      message = "the two passwords differ; nothing was changed";
      return 2;
    }
  } else if (source == "-") {
    // Piped input counts only its first line and gets no confirmation.
    password = FirstLine(standardInput);
  } else {
    // Binary mode keeps any CR, which FirstLine strips itself.
    std::ifstream file(source, std::ios::binary);
    if (!file) {
      message = "cannot read " + source;
      return 1;
    }
    password = FirstLine(file);
  }
  if (!password) {
    message = (source == "-" ? std::string("standard input") : source) + " is empty";
    return 2;
  }
  // A non-empty text from AdminPasswordProblem rejects the password before anything is hashed or
  // written.
  if (std::string problem = AdminPasswordProblem(*password); !problem.empty()) {
    message = problem + "; nothing was changed";
    return 2;
  }
  // Hashing, creating the settings folder and rewriting the file share one try block, so an
  // exception from any of them becomes exit code 1 with its what() text. The mode 0600 is handed
  // to SetNewFileMode before the write.
  try {
    const std::string hash = HashAdminPassword(*password);
    ForceDir(std::filesystem::path(settingsFile).parent_path().string(), true);
    TMemIniFileRQ ini(settingsFile);
    ini.SetNewFileMode(0600);
    ini.WriteString("Admin", "PasswordHash", hash);
    ini.UpdateFile();
  } catch (const std::exception& e) {
    message = "cannot write the admin password to " + settingsFile + ": " + e.what();
    return 1;
  }
  message = "Admin password set in " + settingsFile;
  return 0;
}
