/*
 * Keeps an ini file in memory with its comments and line order, so reading and writing it back
 * changes only the values touched. TMemIniFileComments loads bytes from a file or a string at
 * construction, decodes them, and parses them into pre-section lines plus an ordered list of
 * TSection objects with a name index. Writes mark it modified, and UpdateFile, reached through
 * Flush or the destructor when auto-save is on, rebuilds the text and encodes it. Each TSection
 * stores whole lines and builds its key index lazily. TMemIniFileRQ reads from alternative
 * subsections before the section itself.
 */
#include "infra/ini/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "infra/log/app_log.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace fs = std::filesystem;

namespace {

// Case-insensitive names are compared in upper case, by the locale's rules or by ASCII only; every
// section and key lookup goes through this.
std::string PrepareNameImpl(std::string_view name, bool caseSensitive, bool useLocale) {
  if (caseSensitive) return std::string(name);
  return useLocale ? TextUpper(name) : AsciiUpper(name);
}

// Splits at CR LF, LF or CR; a final line break does not start another line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one break, so "a\r\n\r\nb" gives "a", "" and "b", while "a\n" gives only
      // "a".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TSection

TSection::TSection(bool caseSensitive, bool useLocale)
    : fCaseSensitive(caseSensitive), fUseLocale(useLocale) {}

std::string TSection::Prepare(std::string_view name) const {
  return PrepareNameImpl(name, fCaseSensitive, fUseLocale);
}

// The name is the text before the first '=', so "a=b=c" has name "a" and value "b=c"; an entry
// without '=' is all name.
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

// Maps each prepared key name to its entry position; emplace keeps the first, so with duplicate
// keys only the first one is found.
void TSection::EnsureIndex() const {
  if (fIndexBuilt) return;
  fIndex.clear();
  for (size_t i = 0; i < fEntries.size(); ++i) {
    if (fEntries[i].Kind == TIniEntryKind::iekComment) continue;
    fIndex.emplace(Prepare(Names(static_cast<int>(i))), static_cast<int>(i));  // first wins
  }
  fIndexBuilt = true;
}

// Returns -1 when absent; the first lookup after a change that cleared the index rebuilds it.
int TSection::IndexOfName(std::string_view name) const {
  EnsureIndex();
  auto it = fIndex.find(Prepare(name));
  return it == fIndex.end() ? -1 : it->second;
}

void TSection::Add(std::string_view key, std::string_view value) {
  std::string text(key);
  text += '=';
  text += value;
  fEntries.push_back({std::move(text), TIniEntryKind::iekKey});
  // Keeps an already built index current; a duplicate name keeps pointing at the earlier entry.
  if (fIndexBuilt) fIndex.emplace(Prepare(key), Count() - 1);
}

void TSection::AddNoValue(std::string_view key) {
  fEntries.push_back({std::string(key), TIniEntryKind::iekNoValue});
  if (fIndexBuilt) fIndex.emplace(Prepare(key), Count() - 1);
}

void TSection::AddCommentsAndEmpty(std::string_view rawLine) {
  fEntries.push_back({std::string(rawLine), TIniEntryKind::iekComment});
}

void TSection::SetKeyValue(int index, std::string_view key, std::string_view value) {
  TIniEntry& e = fEntries.at(index);
  // The old prepared name is taken before the text changes; the entry becomes a key with a value
  // even if it had none.
  const std::string oldName = Prepare(Names(index));
  e.Text = std::string(key) + "=" + std::string(value);
  e.Kind = TIniEntryKind::iekKey;
  // The caller's spelling may differ in case only; the prepared name stays the same unless
  // the section is case-sensitive.
  if (fIndexBuilt && Prepare(key) != oldName) fIndexBuilt = false;
}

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
  // Reads and parses at once, so the constructor throws EIniReadError for an unreadable or
  // undecodable file, while a missing file gives an empty ini.
  LoadValues();
}

TMemIniFileComments::TMemIniFileComments(std::string* stream, TIniEncoding encoding,
                                         bool caseSensitive, bool useLocale)
    : fStream(stream), fEncoding(encoding), fCaseSensitive(caseSensitive), fUseLocale(useLocale) {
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

void TMemIniFileComments::Flush() {
  // Nothing is written unless auto-save is on and something changed since loading or the last
  // write.
  if (fAutoSave && fModified) UpdateFile();
}

std::string TMemIniFileComments::PrepareName(std::string_view name) const {
  return PrepareNameImpl(name, fCaseSensitive, fUseLocale);
}

void TMemIniFileComments::Clear() {
  // Clearing an already empty ini does not mark it modified.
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
    // A missing file, or a path that runs through a non-folder, reads as empty and unmodified; any
    // other error while checking throws.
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
    std::ifstream in(fFileName, std::ios::binary);
    if (!in) {
      const int err = errno;
      throw EIniReadError("Cannot open file \"" + fFileName + "\". " + std::strerror(err));
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw EIniReadError("Cannot read file \"" + fFileName + "\"");
  }
  TIniEncoding detected = TIniEncoding::ieUnknown;
  std::string text;
  try {
    text = DecodeIniBytes(bytes, fEncoding, &detected);
  } catch (const EIniReadError& e) {
    // Decoding errors gain the file name, which is empty for the string-stream constructor.
    throw EIniReadError(std::string(e.what()) + " in \"" + fFileName + "\"");
  }
  // A detected encoding is kept, so a write-back uses the same one.
  if (fEncoding == TIniEncoding::ieUnknown) fEncoding = detected;
  SetText(text);
}

void TMemIniFileComments::SetText(std::string_view text) {
  fPreSectionStrings.clear();
  fSections.clear();
  fSectionIndex.clear();
  TSection* current = nullptr;
  bool skip = false;
  for (const std::string& line : SplitLines(text)) {
    // Lines are classified by their trimmed text, but comment and stray lines are stored as read,
    // so GetText gives them back unchanged.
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
      // Text before the first header that is not a comment is kept as a pre-section line too.
      fPreSectionStrings.push_back(line);
    }
    // else: a key line under a repeated section header is dropped.
  }
  // Parsing is not a change; only later edits make Flush write.
  fModified = false;
}

std::string TMemIniFileComments::GetText() const {
  std::string out;
  auto addLine = [&out](std::string_view line) {
    out += line;
    out += "\r\n";
  };
  for (const std::string& line : fPreSectionStrings) addLine(line);
  for (const auto& [name, section] : fSections) {
    // Headers are written in the spelling the section was first added with, and every line ends in
    // CR LF whatever the file had.
    addLine("[" + name + "]");
    for (int i = 0; i < section->Count(); ++i) addLine(section->Pairs(i));
  }
  return out;
}

TIniEncoding TMemIniFileComments::WriteEncoding(const std::string& text) const {
  if (fEncoding != TIniEncoding::ieUnknown && fEncoding != TIniEncoding::ieAnsi) return fEncoding;
  // Text the code page cannot hold would turn into "?" for good; such a file is written as
  // UTF-8 with a byte order mark instead, which the reader detects.
  if (Cp1250ToUtf8(Utf8ToCp1250(text)) != text) return TIniEncoding::ieUtf8;
  return TIniEncoding::ieAnsi;
}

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
  // Remembers the encoding used, so a file once switched to UTF-8 stays UTF-8 on later writes.
  fEncoding = encoding;
  fModified = false;
}

const TSection* TMemIniFileComments::FindSection(std::string_view section) const {
  auto it = fSectionIndex.find(PrepareName(section));
  // fSectionIndex holds positions in fSections; EraseSection rebuilds it because erasing shifts
  // them.
  return it == fSectionIndex.end() ? nullptr : fSections[it->second].second.get();
}

TSection* TMemIniFileComments::FindSectionMutable(std::string_view section) {
  return const_cast<TSection*>(FindSection(section));
}

// Does not check for an existing section: SetText and WriteString look one up first, and the index
// keeps the first position for a repeated name.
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
  // A missing key, or one for which IsNulls reports true, gives def rather than an empty string.
  if (i < 0 || s->IsNulls(i)) return std::string(def);
  return s->Values(i);
}

void TMemIniFileComments::WriteString(std::string_view section, std::string_view ident,
                                      std::string_view value) {
  TSection* s = FindSectionMutable(section);
  if (!s) s = &AddSection(section);
  const int i = s->IndexOfName(ident);
  // Replaces the first entry with that name in place, keeping its position among the comments;
  // otherwise appends a new entry.
  if (i >= 0)
    s->SetKeyValue(i, ident, value);
  else
    s->Add(ident, value);
  fModified = true;
}

int32_t TMemIniFileComments::ReadInteger(std::string_view section, std::string_view ident,
                                         int32_t def) const {
  // A missing key, as well as text IniTextToInt does not accept, gives def.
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
  // The default goes through as 1 or 0; any nonzero number reads as true, and non-numeric text
  // gives def.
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
  // Matches on the prepared "parent\" prefix and requires more text after it, so parent "Disp"
  // lists "Disp\Top" and "Disp\Top\Left" but neither "Disp" nor "Display".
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
  // Skips the parent name and its backslash. With sections "A\B\C", "A\B" and "A\D", section "A"
  // gives "B" and "D", and with recurse "B\C", "B" and "D"; duplicates are dropped by prepared
  // name.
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
  fSections.erase(fSections.begin() + static_cast<std::ptrdiff_t>(it->second));
  fSectionIndex.clear();
  // Positions after the erased section shift, so the whole index is rebuilt.
  for (size_t i = 0; i < fSections.size(); ++i)
    fSectionIndex.emplace(PrepareName(fSections[i].first), i);
  fModified = true;
}

void TMemIniFileComments::DeleteKey(std::string_view section, std::string_view ident) {
  TSection* s = FindSectionMutable(section);
  if (!s) return;
  const int i = s->IndexOfName(ident);
  if (i < 0) return;
  // Only the first entry with the name is removed; a later duplicate is what the next lookup
  // finds.
  s->Remove(i);
  fModified = true;
}

bool TMemIniFileComments::ValueExists(std::string_view section, std::string_view ident) const {
  const TSection* s = FindSection(section);
  return s && s->IndexOfName(ident) >= 0;
}

// ---------------------------------------------------------------------------------------
// TMemIniFileRQ

std::string TMemIniFileRQ::ReadString(std::string_view section, std::string_view ident,
                                      std::string_view def) const {
  std::string value;
  bool found = false;
  // Tries section\alt1, then section\alt2, then the section itself; an empty alternative is
  // skipped, and the first one holding the key wins.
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
  // Every result, the default included, passes through DoValueHook, which returns it unchanged
  // here.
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
  // Unlike ReadBool, this goes through IniTextToBool with an empty-string default, so the accepted
  // spellings are that function's.
  return IniTextToBool(ini.ReadString(section, ident, ""), def);
}

TAlphaColor ReadIniColor(const TMemIniFileComments& ini, std::string_view section,
                         std::string_view ident, TAlphaColor def) {
  // A missing key returns def without parsing.
  if (!ini.ValueExists(section, ident)) return def;
  return IniTextToColor(ini.ReadString(section, ident, ""), def);
}

void WriteIniColor(TMemIniFileComments& ini, std::string_view section, std::string_view ident,
                   TAlphaColor color) {
  const std::string text = ColorToIniText(color);
  // Writing the same text again is skipped, so saving back an unchanged colour does not mark the
  // ini modified.
  if (ini.ValueExists(section, ident) && ini.ReadString(section, ident, "") == text) return;
  ini.WriteString(section, ident, text);
}
