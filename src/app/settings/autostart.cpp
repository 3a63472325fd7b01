/*
 * Builds and manages the XDG autostart desktop entry that starts the display at login.
 * AutostartRunArgs picks the options of the current run to repeat, and DesktopExecQuote escapes
 * the program path and each argument for the Exec key. AutostartDesktopEntry assembles the file
 * text, InstallAutostart writes it through a temporary file renamed into place, and
 * RemoveAutostart deletes it. Paths are built by plain concatenation, so configHome must end with
 * a separator. Failures come back as false with the reason in the message out-parameter.
 */
#include "app/settings/autostart.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "infra/cmd_line.h"

namespace fs = std::filesystem;

// No separator is inserted: configHome "/cfg/" gives "/cfg/autostart/TavroDisplay.desktop".
std::string AutostartFilePath(const std::string& configHome) {
  return configHome + "autostart/TavroDisplay.desktop";
}

std::string DesktopExecQuote(const std::string& path) {
  // Reserved characters of the Exec key; a path holding any of them must be quoted.
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  // One reserved character anywhere makes the whole value quoted.
  bool quote = path.find_first_of(reserved) != std::string::npos;
  std::string out;
  for (char c : path) {
    // '%' introduces field codes in the Exec key, so it is doubled whether or not the value is
    // quoted.
    if (c == '%') {
      out += "%%";
      continue;
    }
    // Inside double quotes these four characters must be backslash-escaped.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (!quote) return out;
  // The value itself is a string value: its backslashes are escaped once more.
  std::string escaped;
  // The quoted value is wrapped and its backslashes doubled again, so one backslash in a quoted
  // path ends up as four. For example, "/opt/my app" simply becomes "\"/opt/my app\"".
  for (char c : "\"" + out + "\"") {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::vector<std::string> AutostartRunArgs(const TCmdLineRQ& cmd, std::string& note) {
  std::vector<std::string> args;
  note.clear();
  std::string value;
  // -screen= comes first and -fullscreen second, then the other value options in this fixed order.
  // An option this run lacks is not passed on.
  if (cmd.GetCmdValueEx("screen", value)) args.push_back("-screen=" + value);
  if (cmd.IsThereSwitch("fullscreen")) args.push_back("-fullscreen");
  for (const char* name : {"formpos", "mode", "port", "discport"}) {
    if (cmd.GetCmdValueEx(name, value)) args.push_back(std::string("-") + name + "=" + value);
  }
  // -code= only produces the note; its value is never copied into args.
  if (cmd.IsThereValue("code"))
    note =
        "-code= is not written to the autostart entry (anyone who can read the file would "
        "read the code): set the code on the settings page, it is kept in the settings file";
  return args;
}

std::string AutostartDesktopEntry(const std::string& exePath, const std::string& version,
                                  const std::vector<std::string>& args) {
  // The path and every argument are quoted separately and joined with single spaces.
  std::string exec = DesktopExecQuote(exePath);
  for (const std::string& a : args) exec += " " + DesktopExecQuote(a);
  // Version=1.4 is the desktop entry format version; the program's own version goes only into
  // Comment.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=TavroDisplay\n"
         "GenericName=Customer display\n"
         "Comment=Tavro customer display " +
         version +
         ", started at login\n"
         "Exec=" +
         exec +
         "\n"
         "Icon=tavrodisplay\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool InstallAutostart(const std::string& configHome, const std::string& exePath,
                      const std::string& version, std::string& message,
                      const std::vector<std::string>& args) {
  const fs::path file = AutostartFilePath(configHome);
  std::error_code ec;
  // Succeeds without error when the folder already exists.
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    message = "cannot create " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  // Written beside and renamed over, so a session starting meanwhile never reads half a file.
  const fs::path temp = file.string() + ".new";
  {
    // Truncation clears a .new file left by an earlier failed run.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << AutostartDesktopEntry(exePath, version, args);
    // close() flushes first, so an error at flush time also shows in the stream state checked
    // next.
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      message = "cannot write " + temp.string();
      return false;
    }
  }
  // std::filesystem::rename replaces an existing entry. On failure the temporary file is removed
  // and any previous entry stays as it was.
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    message = "cannot write " + file.string() + ": " + ec.message();
    return false;
  }
  message = "TavroDisplay starts at login: " + file.string();
  // The message lists the passed-on arguments unquoted.
  for (const std::string& a : args) message += " " + a;
  return true;
}

bool RemoveAutostart(const std::string& configHome, std::string& message) {
  const fs::path file = AutostartFilePath(configHome);
  std::error_code ec;
  // A missing file makes fs::remove return false without an error code; this is reported as
  // success with a different message.
  bool removed = fs::remove(file, ec);
  if (ec) {
    message = "cannot remove " + file.string() + ": " + ec.message();
    return false;
  }
  message = removed ? "removed " + file.string() : "no autostart entry at " + file.string();
  return true;
}
