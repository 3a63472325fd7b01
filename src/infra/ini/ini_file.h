#pragma once
// Ini files held in memory that keep comments, blank lines and line order of the file they
// were read from (TMemIniFileComments), and the program's ini class TMemIniFileRQ.
//
// All texts are UTF-8 in memory; the file's encoding is detected on reading (byte order
// mark, else Windows-1250) and kept for writing back. A Windows-1250 (or new) file whose
// text the code page cannot hold is written as UTF-8 with a byte order mark instead of
// losing characters. Writing replaces the file atomically
// (temporary file in the same folder, fsync, rename), so a failed write leaves the old file
// intact. Not thread-safe: one object belongs to one thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "infra/errors/exception_base.h"
#include "infra/files/atomic_file.h"
#include "infra/ini/ini_encoding.h"
#include "infra/ini/ini_values.h"

enum class TIniEntryKind { iekKey, iekNoValue, iekComment };

// One line of a section: "key=value", a bare key, or a comment/blank line kept as read.
struct TIniEntry {
  std::string Text;
  TIniEntryKind Kind = TIniEntryKind::iekKey;
};

// Ordered entries of one section plus a lazily built index from prepared key name to the
// first entry of that name (comment entries are not indexed).
class TSection {
 public:
  TSection(bool caseSensitive, bool useLocale);

  int Count() const { return static_cast<int>(fEntries.size()); }
  const TIniEntry& Entry(int index) const { return fEntries.at(index); }
  // Raw entry text.
  const std::string& Pairs(int index) const { return fEntries.at(index).Text; }
  // Text before the first "=" (the whole text when there is none).
  std::string Names(int index) const;
  // Text after the first "=" (empty when there is none).
  std::string Values(int index) const;
  // True for key-without-value and comment entries.
  bool IsNulls(int index) const { return fEntries.at(index).Kind != TIniEntryKind::iekKey; }

  // Index of the first key or key-without-value entry named `name`, -1 if none.
  int IndexOfName(std::string_view name) const;

  void Add(std::string_view key, std::string_view value);
  void AddNoValue(std::string_view key);
  void AddCommentsAndEmpty(std::string_view rawLine);
  // Replaces entry `index` by key "=" value (a bare key becomes a key entry).
  void SetKeyValue(int index, std::string_view key, std::string_view value);
  void Remove(int index);

 private:
  std::string Prepare(std::string_view name) const;
  void EnsureIndex() const;

  bool fCaseSensitive;
  bool fUseLocale;
  std::vector<TIniEntry> fEntries;
  mutable bool fIndexBuilt = false;
  mutable std::unordered_map<std::string, int> fIndex;
};

class TMemIniFileComments {
 public:
  // Reads `fileName` at once (a missing file gives empty content). `encoding` ieUnknown =
  // detect. Raises EIniReadError when the file exists but cannot be read or decoded.
  explicit TMemIniFileComments(const std::string& fileName,
                               TIniEncoding encoding = TIniEncoding::ieUnknown,
                               bool caseSensitive = false, bool useLocale = true);
  // Works on a byte buffer instead of a file: reads it now, UpdateFile replaces its content.
  // The buffer must outlive the object.
  explicit TMemIniFileComments(std::string* stream, TIniEncoding encoding = TIniEncoding::ieUnknown,
                               bool caseSensitive = false, bool useLocale = true);
  // Writes back when auto-save is on and the content changed (see Flush); a failure there
  // is logged, not raised: call Flush() first to see it.
  virtual ~TMemIniFileComments();
  TMemIniFileComments(const TMemIniFileComments&) = delete;
  TMemIniFileComments& operator=(const TMemIniFileComments&) = delete;

  // --- the ini-file interface ---
  virtual bool SectionExists(std::string_view section) const;
  virtual std::string ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def) const;
  virtual void WriteString(std::string_view section, std::string_view ident,
                           std::string_view value);
  virtual int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def) const;
  virtual void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
  virtual int64_t ReadInt64(std::string_view section, std::string_view ident, int64_t def) const;
  virtual void WriteInt64(std::string_view section, std::string_view ident, int64_t value);
  // ReadInteger(section, ident, def ? 1 : 0) != 0.
  virtual bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  // Writes "1" or "0".
  virtual void WriteBool(std::string_view section, std::string_view ident, bool value);
  virtual double ReadFloat(std::string_view section, std::string_view ident, double def) const;
  virtual void WriteFloat(std::string_view section, std::string_view ident, double value);
  // Key names of a section in file order (no comments); empty when the section is missing.
  virtual std::vector<std::string> ReadSection(std::string_view section) const;
  // All section names in file order.
  virtual std::vector<std::string> ReadSections() const;
  // Names of the sections below `parent` ("parent\..." ), full names, in file order.
  virtual std::vector<std::string> ReadSections(std::string_view parent) const;
  // Names of the sub-sections of `section` relative to it (direct children only unless
  // recurse).
  virtual std::vector<std::string> ReadSubSections(std::string_view section,
                                                   bool recurse = false) const;
  // Raw key entries of a section ("key=value", bare keys), comments left out.
  virtual std::vector<std::string> ReadSectionValues(std::string_view section) const;
  virtual void EraseSection(std::string_view section);
  virtual void DeleteKey(std::string_view section, std::string_view ident);
  // Writes the content now (atomic replace of the file, or the stream buffer). Raises
  // EIniWriteError; the content is kept and Modified() stays set on failure.
  virtual void UpdateFile();
  // True when the key exists (also as a key without value).
  virtual bool ValueExists(std::string_view section, std::string_view ident) const;

  // --- state ---
  const std::string& FileName() const { return fFileName; }
  // Permission bits of a file this object creates (the umask still applies); an existing
  // file keeps its own. Files holding secrets ask for 0600.
  void SetNewFileMode(unsigned mode) { fNewFileMode = mode; }
  TIniEncoding Encoding() const { return fEncoding; }
  void SetEncoding(TIniEncoding encoding) { fEncoding = encoding; }
  bool Modified() const { return fModified; }
  bool AutoSave() const { return fAutoSave; }
  void SetAutoSave(bool value) { fAutoSave = value; }
  // Writes now when auto-save is on and the content changed; raises EIniWriteError. What the
  // destructor would do, with the error reaching the caller.
  void Flush();
  // Drops all content (marks it changed when there was any).
  void Clear();

  // The lines that would be written, joined with CR LF (UTF-8, no byte order mark).
  std::string GetText() const;
  // Replaces the content by parsing `text` (UTF-8); Modified() becomes false.
  void SetText(std::string_view text);
  // Leading lines (before the first section header), raw.
  const std::vector<std::string>& PreSectionStrings() const { return fPreSectionStrings; }
  // The section of that name, or nullptr.
  const TSection* FindSection(std::string_view section) const;

 protected:
  std::string PrepareName(std::string_view name) const;
  TSection* FindSectionMutable(std::string_view section);
  TSection& AddSection(std::string_view section);

 private:
  void LoadValues();
  TIniEncoding WriteEncoding(const std::string& text) const;

  std::string fFileName;
  unsigned fNewFileMode = 0666;
  std::string* fStream = nullptr;
  TIniEncoding fEncoding = TIniEncoding::ieUnknown;
  bool fCaseSensitive = false;
  bool fUseLocale = true;
  bool fModified = false;
  bool fAutoSave = false;
  std::vector<std::string> fPreSectionStrings;
  std::vector<std::pair<std::string, std::unique_ptr<TSection>>> fSections;
  std::unordered_map<std::string, size_t> fSectionIndex;
};

// The program's ini class: adds alternative sub-sections for reading and a value hook.
class TMemIniFileRQ : public TMemIniFileComments {
 public:
  using TMemIniFileComments::TMemIniFileComments;

  // ReadString first looks in Section + "\" + these when they are set.
  std::string IniAlternativeSubsection1;
  std::string IniAlternativeSubsection2;

  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view def) const override;

 protected:
  // Called with every value ReadString returns; returns it unchanged here.
  virtual std::string DoValueHook(std::string_view section, std::string_view ident,
                                  std::string value) const;
};

// --- typed helpers for display settings ---
// IniTextToBool(ReadString(section, ident, ""), def).
bool ReadIniBool(const TMemIniFileComments& ini, std::string_view section, std::string_view ident,
                 bool def);
// IniTextToColor of the stored value when the key exists, else def.
TAlphaColor ReadIniColor(const TMemIniFileComments& ini, std::string_view section,
                         std::string_view ident, TAlphaColor def);
// Writes ColorToIniText(color) only when it differs from the stored text (or the key is
// missing), so an unchanged colour does not mark the file changed.
void WriteIniColor(TMemIniFileComments& ini, std::string_view section, std::string_view ident,
                   TAlphaColor color);
