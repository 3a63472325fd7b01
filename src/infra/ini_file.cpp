/*
 * Holds an ini file in memory as raw leading lines plus ordered sections of entries, so that
 * writing it back reproduces comments and order. Loading reads bytes from the file or the caller's
 * buffer, decodes them to UTF-8 with DecodeIniBytes, and parses them with SetText. Reads and
 * writes find a section through fSectionIndex and then a key through the section's lazily built
 * name index; writes set fModified. UpdateFile joins the lines with GetText, picks an encoding in
 * WriteEncoding, encodes the text and stores it, either by an atomic file replace or into the
 * buffer. The destructor calls Flush for auto-save.
 */
#include "infra/ini_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "infra/app_log.h"
#include "infra/code_page.h"
#include "infra/text_util.h"

namespace fs = std::filesystem;

namespace {

// Every section and key lookup passes names through this function, so stored names and requested
// names compare in the same form. Case-sensitive names stay unchanged; all others are upper-cased,
// by locale rules or by ASCII only.
std::string PrepareNameImpl(std::string_view name, bool caseSensitive, bool useLocale) {
  if (caseSensitive) return std::string(name);
  return useLocale ? TextUpper(name) : AsciiUpper(name);
}

constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16LE = "\xFF\xFE";
constexpr std::string_view kBomUtf16BE = "\xFE\xFF";

// Swaps each byte pair, which turns UTF-16 BE into LE and back; a trailing odd byte stays where it
// is.
std::string SwapByteOrder(std::string_view bytes) {
  std::string out(bytes);
  for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

// UTF-16 LE bytes -> UTF-8; odd length or unpaired surrogates do not decode.
std::string DecodeUtf16Le(std::string_view bytes) {
  if (bytes.size() % 2 != 0) throw EIniReadError("Invalid UTF-16 text: odd number of bytes");
  const size_t n = bytes.size() / 2;
  // Builds one little-endian code unit from bytes 2i and 2i+1.
  auto unit = [&](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = unit(i);
    // A high surrogate must be followed by a low one; D83D DE00, for example, is a valid pair, and
    // both units are consumed.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= n || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF)
        throw EIniReadError("Invalid UTF-16 text: unpaired surrogate");
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      throw EIniReadError("Invalid UTF-16 text: unpaired surrogate");
    }
  }
  // The loop above only validates; the conversion itself happens in this call.
  return Utf16LeBytesToUtf8(bytes);
}

std::string DecodeUtf8(std::string_view bytes) {
  if (!IsValidUtf8(bytes)) throw EIniReadError("Invalid UTF-8 text");
  return std::string(bytes);
}

// Splits at CR LF, LF or CR; a final line break does not start another line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // Each break closes a line, so "a\n\nb" gives "a", "" and "b". The empty line is kept and
      // later stored as a comment entry.
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one break, not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Keeps a last line that has no line break after it.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// Writes all bytes to fd; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may store fewer bytes than asked, so the loop continues from the new offset, and a
    // call interrupted by a signal is retried.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Combined with the process id in temporary names, so that writes from several objects or threads
// of one process use distinct names.
std::atomic<unsigned> gTempCounter{0};

// Replaces `target` by `bytes` through a temporary file in the same folder, so that readers
// see either the old or the new file, never a part of it.
void ReplaceFileAtomically(const std::string& fileName, std::string_view bytes,
                           unsigned newFileMode) {
  fs::path target(fileName);
  std::error_code ec;
  // Write through a symbolic link to the file it names instead of replacing the link.
  if (fs::is_symlink(target, ec)) {
    // If resolving fails, target stays the link itself, and the rename then replaces the link.
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  struct stat oldStat {};
  // stat follows symbolic links; the old mode recorded here is given to the new file.
  const bool hadOld = ::stat(target.c_str(), &oldStat) == 0;
  if (hadOld && S_ISDIR(oldStat.st_mode))
    throw EIniWriteError("Cannot create file \"" + fileName + "\". It is a folder");

  int fd = -1;
  fs::path temp;
  // O_EXCL never opens an existing file, such as a leftover temporary file. On EEXIST the next
  // counter value is tried, up to 100 names, and any other error stops at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "_" +
                     std::to_string(gTempCounter++));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                hadOld ? 0600 : static_cast<mode_t>(newFileMode));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    throw EIniWriteError("Cannot create file \"" + fileName + "\". " + ErrnoText(err));
  }
  // errno is saved before close and unlink can change it. The temporary file is removed, and the
  // target is untouched because the rename has not happened yet.
  auto fail = [&](const std::string& what) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw EIniWriteError(what + " \"" + fileName + "\". " + ErrnoText(err));
  };
  if (hadOld) (void)::fchmod(fd, oldStat.st_mode & 07777);  // keep the file's permissions
  if (!WriteAll(fd, bytes)) fail("Cannot write file");
  // Data reaches the disk before the rename, so after a crash the name never points at a file with
  // unwritten data.
  if (::fsync(fd) != 0) fail("Cannot write file");
  // Write errors can also surface at close, so its result is checked; fd becomes -1 so fail does
  // not close it a second time.
  const int closeResult = ::close(fd);
  fd = -1;
  if (closeResult != 0) fail("Cannot write file");
  // rename replaces the target in one step, so readers see either the old file or the new one.
  if (::rename(temp.c_str(), target.c_str()) != 0) fail("Cannot replace file");
  // Make the rename itself durable; a failure here leaves a complete file either way.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

// Deletes leftover temporary files of the form ".<name>.tmp<pid>_<counter>" whose process no
// longer exists, and returns how many were removed. For example, ".app.ini.tmp4711_3" is deleted
// when no process 4711 exists.
int RemoveStaleIniTempFiles(const std::string& fileName) {
  std::error_code ec;
  fs::path target(fileName);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string prefix = "." + target.filename().string() + ".tmp";
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    // "<pid>_<counter>", digits only: anything else is not ours.
    std::string_view rest = std::string_view(name).substr(prefix.size());
    size_t sep = rest.find('_');
    // Requires a nonempty pid part of at most 9 digits, so the conversion below cannot overflow,
    // and a nonempty counter part.
    if (sep == 0 || sep == std::string_view::npos || sep + 1 == rest.size() || sep > 9) continue;
    auto digits = [](std::string_view t) {
      return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, sep)) || !digits(rest.substr(sep + 1))) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, sep))));
    // Only ESRCH proves that the process is gone; EPERM means it exists under another user, so its
    // file is kept.
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running
    std::error_code typeEc;
    // is_regular_file follows links, so symbolic links are excluded separately and never deleted.
    if (!it->is_regular_file(typeEc) || it->is_symlink(typeEc)) continue;
    std::error_code rmEc;
    if (fs::remove(it->path(), rmEc)) ++removed;
  }
  return removed;
}

// ---------------------------------------------------------------------------------------
// Encoding

std::string DecodeIniBytes(std::string_view bytes, TIniEncoding encoding, TIniEncoding* detected) {
  // With ieUnknown the encoding is taken from the byte order mark, and without a mark the text is
  // read as Windows-1250; detected receives the choice. An explicit encoding still strips its own
  // mark when one is present.
  auto startsWith = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  if (encoding == TIniEncoding::ieUnknown) {
    if (startsWith(kBomUtf8))
      encoding = TIniEncoding::ieUtf8;
    else if (startsWith(kBomUtf16LE))
      encoding = TIniEncoding::ieUtf16LE;
    else if (startsWith(kBomUtf16BE))
      encoding = TIniEncoding::ieUtf16BE;
    else
      encoding = TIniEncoding::ieAnsi;
  }
  if (detected) *detected = encoding;
  switch (encoding) {
    case TIniEncoding::ieUtf8:
    case TIniEncoding::ieUtf8NoBom:
      if (startsWith(kBomUtf8)) bytes.remove_prefix(kBomUtf8.size());
      return DecodeUtf8(bytes);
    case TIniEncoding::ieUtf16LE:
      if (startsWith(kBomUtf16LE)) bytes.remove_prefix(kBomUtf16LE.size());
      return DecodeUtf16Le(bytes);
    case TIniEncoding::ieUtf16BE:
      if (startsWith(kBomUtf16BE)) bytes.remove_prefix(kBomUtf16BE.size());
      // UTF-16 BE is decoded by swapping to LE and using the same checks.
      return DecodeUtf16Le(SwapByteOrder(bytes));
    case TIniEncoding::ieAnsi:
    case TIniEncoding::ieUnknown:
      break;
  }
  // ieAnsi and ieUnknown both end here.
  return Cp1250ToUtf8(bytes);
}

// The reverse of DecodeIniBytes. A file written as ieUtf8NoBom has no mark, so detection on a
// later read picks ieAnsi.
std::string EncodeIniText(std::string_view text, TIniEncoding encoding) {
  switch (encoding) {
    case TIniEncoding::ieUtf8:
      return std::string(kBomUtf8) + std::string(text);
    case TIniEncoding::ieUtf8NoBom:
      return std::string(text);
    case TIniEncoding::ieUtf16LE:
      return std::string(kBomUtf16LE) + Utf8ToUtf16LeBytes(text);
    case TIniEncoding::ieUtf16BE:
      return std::string(kBomUtf16BE) + SwapByteOrder(Utf8ToUtf16LeBytes(text));
    case TIniEncoding::ieAnsi:
    case TIniEncoding::ieUnknown:
      break;
  }
  return Utf8ToCp1250(text);
}

// ---------------------------------------------------------------------------------------
// TSection

TSection::TSection(bool caseSensitive, bool useLocale)
    : fCaseSensitive(caseSensitive), fUseLocale(useLocale) {}

// Uses the same case rules as the owning file, which passes its flags to the constructor.
std::string TSection::Prepare(std::string_view name) const {
  return PrepareNameImpl(name, fCaseSensitive, fUseLocale);
}

std::string TSection::Names(int index) const {
  const TIniEntry& e = fEntries.at(index);
  const size_t eq = e.Text.find('=');
  return eq == std::string::npos ? e.Text : e.Text.substr(0, eq);
}

std::string TSection::Values(int index) const {
  const TIniEntry& e = fEntries.at(index);
  const size_t eq = e.Text.find('=');
  return eq == std::string::npos ? std::string() : e.Text.substr(eq + 1);
}

// Builds the index after it was invalidated or never built. emplace keeps the first entry, so with
// "A=1" then "a=2" in a case-insensitive section, "A" maps to 0.
void TSection::EnsureIndex() const {
  if (fIndexBuilt) return;
  fIndex.clear();
  for (size_t i = 0; i < fEntries.size(); ++i) {
    if (fEntries[i].Kind == TIniEntryKind::iekComment) continue;
    fIndex.emplace(Prepare(Names(static_cast<int>(i))), static_cast<int>(i));  // first wins
  }
  fIndexBuilt = true;
}

int TSection::IndexOfName(std::string_view name) const {
  EnsureIndex();
  auto it = fIndex.find(Prepare(name));
  return it == fIndex.end() ? -1 : it->second;
}

// The index is only extended when it already exists; otherwise the next lookup builds it from all
// entries. emplace does not replace, so a later duplicate never shadows the first.
void TSection::Add(std::string_view key, std::string_view value) {
  std::string text(key);
  text += '=';
  text += value;
  fEntries.push_back({std::move(text), TIniEntryKind::iekKey});
  if (fIndexBuilt) fIndex.emplace(Prepare(key), Count() - 1);
}

void TSection::AddNoValue(std::string_view key) {
  fEntries.push_back({std::string(key), TIniEntryKind::iekNoValue});
  if (fIndexBuilt) fIndex.emplace(Prepare(key), Count() - 1);
}

// Comment entries are never indexed, so lookups cannot find them.
void TSection::AddCommentsAndEmpty(std::string_view rawLine) {
  fEntries.push_back({std::string(rawLine), TIniEntryKind::iekComment});
}

// The caller's spelling of the key replaces the stored one. For example, "Width=1" set with
// "WIDTH" and "2" becomes "WIDTH=2"; in a case-insensitive section the prepared name stays "WIDTH"
// and the index stays valid.
void TSection::SetKeyValue(int index, std::string_view key, std::string_view value) {
  TIniEntry& e = fEntries.at(index);
  const std::string oldName = Prepare(Names(index));
  e.Text = std::string(key) + "=" + std::string(value);
  e.Kind = TIniEntryKind::iekKey;
  // The caller's spelling may differ in case only; the prepared name stays the same unless
  // the section is case-sensitive.
  if (fIndexBuilt && Prepare(key) != oldName) fIndexBuilt = false;
}

// The index must come from IndexOfName or lie within Count(); erase does no range check.
void TSection::Remove(int index) {
  fEntries.erase(fEntries.begin() + index);
  fIndexBuilt = false;  // later indexes shift; rebuilt on the next lookup
}

// ---------------------------------------------------------------------------------------
// TMemIniFileComments

TMemIniFileComments::TMemIniFileComments(const std::string& fileName, TIniEncoding encoding,
                                         bool caseSensitive, bool useLocale)
    : fFileName(fileName),
      fEncoding(encoding),
      fCaseSensitive(caseSensitive),
      fUseLocale(useLocale) {
  // Read and decode errors propagate out of the constructor, so no object exists after a failed
  // load.
  LoadValues();
}

TMemIniFileComments::TMemIniFileComments(std::string* stream, TIniEncoding encoding,
                                         bool caseSensitive, bool useLocale)
    : fStream(stream), fEncoding(encoding), fCaseSensitive(caseSensitive), fUseLocale(useLocale) {
  // The buffer's bytes are copied for parsing; the pointer is kept so UpdateFile can write back
  // into it.
  LoadValues();
}

TMemIniFileComments::~TMemIniFileComments() {
  try {
    Flush();
  } catch (const std::exception& e) {
    // A destructor must not throw; callers who need the error call Flush() first.
    AppLogException(e, "IniAutoSave \"" + fFileName + "\"", 0);
  }
}

// Writes nothing unless auto-save is on and something changed since the last load or write.
void TMemIniFileComments::Flush() {
  if (fAutoSave && fModified) UpdateFile();
}

std::string TMemIniFileComments::PrepareName(std::string_view name) const {
  return PrepareNameImpl(name, fCaseSensitive, fUseLocale);
}

void TMemIniFileComments::Clear() {
  // Clearing content that is already empty counts as no change.
  if (!fPreSectionStrings.empty() || !fSections.empty()) fModified = true;
  fPreSectionStrings.clear();
  fSections.clear();
  fSectionIndex.clear();
}

void TMemIniFileComments::LoadValues() {
  std::string bytes;
  if (fStream) {
    bytes = *fStream;
  } else {
    std::error_code ec;
    // An empty name or a missing file gives empty, unchanged content. Other errors from the
    // existence check, such as a denied permission, raise.
    if (fFileName.empty() || !fs::exists(fFileName, ec)) {
      if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw EIniReadError("Cannot open file \"" + fFileName + "\". " + ec.message());
      fPreSectionStrings.clear();
      fSections.clear();
      fSectionIndex.clear();
      fModified = false;
      return;
    }
    if (fs::is_directory(fFileName, ec))
      throw EIniReadError("Cannot open file \"" + fFileName + "\". It is a folder");
    // Binary mode keeps CR bytes, so SplitLines sees every line break as it is.
    std::ifstream in(fFileName, std::ios::binary);
    if (!in) {
      const int err = errno;
      throw EIniReadError("Cannot open file \"" + fFileName + "\". " + ErrnoText(err));
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw EIniReadError("Cannot read file \"" + fFileName + "\"");
  }
  TIniEncoding detected = TIniEncoding::ieUnknown;
  std::string text;
  try {
    text = DecodeIniBytes(bytes, fEncoding, &detected);
  } catch (const EIniReadError& e) {
    // Adds the file name to the decode error message.
    throw EIniReadError(std::string(e.what()) + " in \"" + fFileName + "\"");
  }
  // An explicit encoding is kept; ieUnknown is replaced by the detected one, so a later write uses
  // the same encoding.
  if (fEncoding == TIniEncoding::ieUnknown) fEncoding = detected;
  SetText(text);
}

// Lines are classified by their trimmed text. Comments and blank lines keep the raw text,
// indentation included, while key lines are stored trimmed: "  a = b  " becomes "a=b". A header "[
// Gui ]" names section "Gui". Lines before the first header stay raw in fPreSectionStrings.
void TMemIniFileComments::SetText(std::string_view text) {
  fPreSectionStrings.clear();
  fSections.clear();
  fSectionIndex.clear();
  TSection* current = nullptr;
  bool skip = false;
  for (const std::string& line : SplitLines(text)) {
    const std::string_view t = TrimControl(line);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t.substr(0, 2) == "//") {
      if (current)
        current->AddCommentsAndEmpty(line);
      else
        fPreSectionStrings.push_back(line);
    } else if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      const std::string_view name = TrimControl(t.substr(1, t.size() - 2));
      if (TSection* existing = FindSectionMutable(name)) {
        current = existing;
        // The repeated header line itself is not stored, so the written file has one header per
        // section.
        skip = true;  // a repeated header keeps its comments but not its keys
      } else {
        current = &AddSection(name);
        skip = false;
      }
    } else if (current && !skip) {
      const size_t eq = t.find('=');
      if (eq != std::string_view::npos)
        current->Add(TrimControlRight(t.substr(0, eq)), TrimControlLeft(t.substr(eq + 1)));
      else
        current->AddNoValue(t);
    } else if (!current) {
      fPreSectionStrings.push_back(line);
    }
    // else: a key line under a repeated section header is dropped.
  }
  fModified = false;
}

// Headers are rebuilt from the stored names. Every line, the last included, ends in CR LF.
std::string TMemIniFileComments::GetText() const {
  std::string out;
  auto addLine = [&out](std::string_view line) {
    out += line;
    out += "\r\n";
  };
  for (const std::string& line : fPreSectionStrings) addLine(line);
  for (const auto& [name, section] : fSections) {
    addLine("[" + name + "]");
    for (int i = 0; i < section->Count(); ++i) addLine(section->Pairs(i));
  }
  return out;
}

// Encodings other than ieAnsi and ieUnknown are written as set. Otherwise the text is converted to
// Windows-1250 and back, and any character that comes back different makes the file UTF-8 with a
// mark.
TIniEncoding TMemIniFileComments::WriteEncoding(const std::string& text) const {
  if (fEncoding != TIniEncoding::ieUnknown && fEncoding != TIniEncoding::ieAnsi) return fEncoding;
  // Text the code page cannot hold would turn into "?" for good; such a file is written as
  // UTF-8 with a byte order mark instead, which the reader detects.
  if (Cp1250ToUtf8(Utf8ToCp1250(text)) != text) return TIniEncoding::ieUtf8;
  return TIniEncoding::ieAnsi;
}

// If the write throws, fEncoding and fModified are left as they were. After a success, a file that
// switched to UTF-8 stays UTF-8 on later writes.
void TMemIniFileComments::UpdateFile() {
  const std::string text = GetText();
  const TIniEncoding encoding = WriteEncoding(text);
  const std::string bytes = EncodeIniText(text, encoding);
  if (fStream) {
    *fStream = bytes;
  } else {
    if (fFileName.empty()) throw EIniWriteError("Cannot create file: no file name");
    ReplaceFileAtomically(fFileName, bytes, fNewFileMode);
  }
  fEncoding = encoding;
  fModified = false;
}

const TSection* TMemIniFileComments::FindSection(std::string_view section) const {
  // The map holds positions in fSections, so every removal from fSections must rebuild the map, as
  // EraseSection does.
  auto it = fSectionIndex.find(PrepareName(section));
  return it == fSectionIndex.end() ? nullptr : fSections[it->second].second.get();
}

TSection* TMemIniFileComments::FindSectionMutable(std::string_view section) {
  return const_cast<TSection*>(FindSection(section));
}

// Callers check first that the section is missing: emplace would not replace an existing map
// entry, and the new section would stay unreachable.
TSection& TMemIniFileComments::AddSection(std::string_view section) {
  fSections.emplace_back(std::string(section),
                         std::make_unique<TSection>(fCaseSensitive, fUseLocale));
  fSectionIndex.emplace(PrepareName(section), fSections.size() - 1);
  return *fSections.back().second;
}

bool TMemIniFileComments::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

std::string TMemIniFileComments::ReadString(std::string_view section, std::string_view ident,
                                            std::string_view def) const {
  const TSection* s = FindSection(section);
  if (!s) return std::string(def);
  const int i = s->IndexOfName(ident);
  // A bare key has no value and gives def.
  if (i < 0 || s->IsNulls(i)) return std::string(def);
  return s->Values(i);
}

void TMemIniFileComments::WriteString(std::string_view section, std::string_view ident,
                                      std::string_view value) {
  TSection* s = FindSectionMutable(section);
  if (!s) s = &AddSection(section);
  const int i = s->IndexOfName(ident);
  if (i >= 0)
    s->SetKeyValue(i, ident, value);
  else
    s->Add(ident, value);
  // The content counts as changed even when the value is the same, which is why WriteIniColor
  // compares first.
  fModified = true;
}

int32_t TMemIniFileComments::ReadInteger(std::string_view section, std::string_view ident,
                                         int32_t def) const {
  // A missing key gives "", which does not parse, so the default applies; any text that is not an
  // integer does the same.
  return IniTextToInt(ReadString(section, ident, "")).value_or(def);
}

void TMemIniFileComments::WriteInteger(std::string_view section, std::string_view ident,
                                       int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

int64_t TMemIniFileComments::ReadInt64(std::string_view section, std::string_view ident,
                                       int64_t def) const {
  return IniTextToInt64(ReadString(section, ident, "")).value_or(def);
}

void TMemIniFileComments::WriteInt64(std::string_view section, std::string_view ident,
                                     int64_t value) {
  WriteString(section, ident, std::to_string(value));
}

bool TMemIniFileComments::ReadBool(std::string_view section, std::string_view ident,
                                   bool def) const {
  // Only integer texts count, so "2" is true and "true" gives def; ReadIniBool accepts the words.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TMemIniFileComments::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, BoolToIniText(value));
}

double TMemIniFileComments::ReadFloat(std::string_view section, std::string_view ident,
                                      double def) const {
  return IniTextToFloat(ReadString(section, ident, "")).value_or(def);
}

void TMemIniFileComments::WriteFloat(std::string_view section, std::string_view ident,
                                     double value) {
  WriteString(section, ident, FloatToIniText(value));
}

// Bare keys are listed too, and a duplicate name is listed once per entry.
std::vector<std::string> TMemIniFileComments::ReadSection(std::string_view section) const {
  std::vector<std::string> names;
  if (const TSection* s = FindSection(section)) {
    for (int i = 0; i < s->Count(); ++i)
      if (s->Entry(i).Kind != TIniEntryKind::iekComment) names.push_back(s->Names(i));
  }
  return names;
}

std::vector<std::string> TMemIniFileComments::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& item : fSections) names.push_back(item.first);
  return names;
}

std::vector<std::string> TMemIniFileComments::ReadSections(std::string_view parent) const {
  // The prefix ends in a backslash, so "A" matches "A\B" but not "AB". The size test leaves out a
  // section named exactly "A\".
  const std::string prefix = PrepareName(std::string(parent) + "\\");
  std::vector<std::string> names;
  for (const auto& item : fSections) {
    const std::string prepared = PrepareName(item.first);
    if (prepared.size() > prefix.size() && prepared.compare(0, prefix.size(), prefix) == 0)
      names.push_back(item.first);
  }
  return names;
}

std::vector<std::string> TMemIniFileComments::ReadSubSections(std::string_view section,
                                                              bool recurse) const {
  std::vector<std::string> result;
  // Skips the parent name and its backslash. For section "Gui", "Gui\Colors\Dark" gives
  // "Colors\Dark", or just "Colors" without recurse.
  const size_t skip = section.empty() ? 0 : section.size() + 1;
  const std::vector<std::string> below = section.empty() ? ReadSections() : ReadSections(section);
  for (const std::string& full : below) {
    std::string rest = full.substr(std::min(skip, full.size()));
    if (!recurse) {
      const size_t sep = rest.find('\\');
      if (sep != std::string::npos) rest.resize(sep);
    }
    if (rest.empty()) continue;
    bool seen = false;
    // Several deeper sections share one child name, so names are compared in prepared form and
    // each is kept once.
    for (const std::string& r : result) seen = seen || PrepareName(r) == PrepareName(rest);
    if (!seen) result.push_back(rest);
  }
  return result;
}

std::vector<std::string> TMemIniFileComments::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> values;
  if (const TSection* s = FindSection(section)) {
    for (int i = 0; i < s->Count(); ++i)
      if (s->Entry(i).Kind != TIniEntryKind::iekComment) values.push_back(s->Pairs(i));
  }
  return values;
}

void TMemIniFileComments::EraseSection(std::string_view section) {
  auto it = fSectionIndex.find(PrepareName(section));
  if (it == fSectionIndex.end()) return;
  // Later sections move down one position, so the whole index is rebuilt.
  fSections.erase(fSections.begin() + static_cast<std::ptrdiff_t>(it->second));
  fSectionIndex.clear();
  for (size_t i = 0; i < fSections.size(); ++i)
    fSectionIndex.emplace(PrepareName(fSections[i].first), i);
  fModified = true;
}

void TMemIniFileComments::DeleteKey(std::string_view section, std::string_view ident) {
  TSection* s = FindSectionMutable(section);
  if (!s) return;
  const int i = s->IndexOfName(ident);
  if (i < 0) return;
  // Only the first entry of that name goes; a later duplicate becomes visible to the next lookup.
  s->Remove(i);
  fModified = true;
}

// Bare keys count as existing.
bool TMemIniFileComments::ValueExists(std::string_view section, std::string_view ident) const {
  const TSection* s = FindSection(section);
  return s && s->IndexOfName(ident) >= 0;
}

// ---------------------------------------------------------------------------------------
// TMemIniFileRQ

std::string TMemIniFileRQ::ReadString(std::string_view section, std::string_view ident,
                                      std::string_view def) const {
  // Alternative sections are tried in order, first subsection 1 and then subsection 2. With
  // section "Gui" and subsection 1 "Dark", "Gui\Dark" is looked up before "Gui". The hook receives
  // the section asked for, not the alternative.
  std::string value;
  bool found = false;
  for (const std::string* alt : {&IniAlternativeSubsection1, &IniAlternativeSubsection2}) {
    if (alt->empty()) continue;
    const std::string altSection = std::string(section) + "\\" + *alt;
    if (ValueExists(altSection, ident)) {
      value = TMemIniFileComments::ReadString(altSection, ident, def);
      found = true;
      break;
    }
  }
  if (!found) value = TMemIniFileComments::ReadString(section, ident, def);
  return DoValueHook(section, ident, std::move(value));
}

std::string TMemIniFileRQ::DoValueHook(std::string_view, std::string_view,
                                       std::string value) const {
  return value;
}

// ---------------------------------------------------------------------------------------
// Typed helpers

bool ReadIniBool(const TMemIniFileComments& ini, std::string_view section, std::string_view ident,
                 bool def) {
  // A missing key gives "", which matches no word, so def is returned.
  return IniTextToBool(ini.ReadString(section, ident, ""), def);
}

TAlphaColor ReadIniColor(const TMemIniFileComments& ini, std::string_view section,
                         std::string_view ident, TAlphaColor def) {
  if (!ini.ValueExists(section, ident)) return def;
  return IniTextToColor(ini.ReadString(section, ident, ""), def);
}

void WriteIniColor(TMemIniFileComments& ini, std::string_view section, std::string_view ident,
                   TAlphaColor color) {
  const std::string text = ColorToIniText(color);
  // The comparison is exact, so a stored "#ff0000ff" is rewritten as "#FF0000FF".
  if (ini.ValueExists(section, ident) && ini.ReadString(section, ident, "") == text) return;
  ini.WriteString(section, ident, text);
}
