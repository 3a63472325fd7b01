/*
 * Writes log lines to disk: each line is converted to Windows-1250 and appended through a cached
 * main log file, with selected lines also going to an error file named after it. Lines above the
 * level arrive as skipped; with lpfoWriteErrLastLines they fill a ring of the last 50 that is
 * dumped into the log when a skipped error arrives. fNameLock guards the path, fRingLock the ring;
 * the options are atomic.
 */
#include "infra/log/log_provider_file.h"

#include <filesystem>

#include "infra/text/code_page.h"

namespace fs = std::filesystem;

TLogProviderFile::TLogProviderFile() : TLogProviderBase(lftFile) {
  // Makes the base pass skipped messages here so the ring can collect them.
  LogProviderProtectedOpts = kLogProviderWantsSkipped;
}

TLogProviderFile::~TLogProviderFile() {
  fLogFile.Flush();
  fErrFile.Flush();
}

void TLogProviderFile::SetLogFileName(const std::string& path) {
  std::string errFile;
  std::string bakDir;
  if (!path.empty()) {
    fs::path p(path);
    // Example: "/var/app/x.log" gives "/var/app/x.err.log" and backups in "/var/app/LogBak/"; a
    // bare "x.log" gives "LogBak/". An empty path clears both names and backup folders.
    errFile = fs::path(p).replace_extension(".err.log").string();
    std::string folder = p.parent_path().string();
    bakDir = (folder.empty() ? std::string() : folder + "/") + "LogBak/";
  }
  {
    std::lock_guard lock(fNameLock);
    intLogFileNameAndPath = path;
  }
  fLogFile.SetFileName(path);
  fLogFile.SetBakDir(bakDir);
  fErrFile.SetFileName(errFile);
  fErrFile.SetBakDir(bakDir);
}

std::string TLogProviderFile::LogFileName() const {
  std::lock_guard lock(fNameLock);
  return intLogFileNameAndPath;
}

bool TLogProviderFile::HasFileName() const {
  std::lock_guard lock(fNameLock);
  return !intLogFileNameAndPath.empty();
}

void TLogProviderFile::SetBakBaseName(const std::string& name) {
  fLogFile.SetBakBaseName(name);
  fErrFile.SetBakBaseName(name);
}

void TLogProviderFile::SetBakKeep(int count) {
  fLogFile.SetBakKeep(count);
  fErrFile.SetBakKeep(count);
}

void TLogProviderFile::SetFileOpts(TLogProviderFileOpts opts) {
  fLogProviderFileOpts = opts;
}
TLogProviderFileOpts TLogProviderFile::FileOpts() const {
  return fLogProviderFileOpts;
}

void TLogProviderFile::SetFileClocks(TLogTickFn tick, TLogNowFn now) {
  fLogFile.SetClocks(tick, now);
  fErrFile.SetClocks(tick, now);
}

bool TLogProviderFile::WantsSkippedText() const {
  // The base formats skipped lines only when this is true, so no formatting work is spent when the
  // ring is off.
  return fLogProviderFileOpts.load() & lpfoWriteErrLastLines;
}

void TLogProviderFile::WriteLog(const TLogData& data, TLogDataRT& rt) {
  const TLogProviderFileOpts opts = fLogProviderFileOpts.load();
  // Without a file name, lines are dropped unless lpfoLogLinesWithoutFileName is set.
  if (!HasFileName() && !(opts & lpfoLogLinesWithoutFileName)) return;
  if (rt.LDRTS_LogWriteOptions & lwoFileSkipThis) {
    if (!(opts & lpfoWriteErrLastLines)) return;
    std::string ring;
    {
      std::lock_guard lock(fRingLock);
      fLastLines.push_back(rt.LDRTO_FinalText);
      // Keeps at most kLastLinesRing (50) lines, dropping the oldest.
      if (fLastLines.size() > kLastLinesRing) fLastLines.pop_front();
      // The error itself is already in the ring, so the dump ends with it; the ring is emptied
      // afterwards and the text written outside the lock.
      if (data.fIsErrorNotInfo) {
        ring = "\r\n...LastLinesOnly:\r\n";
        for (const auto& l : fLastLines) ring += l + "\r\n";
        fLastLines.clear();
      }
    }
    if (!ring.empty()) fLogFile.WriteCached(Utf8ToCp1250(ring), true);
    return;
  }
  // Checked after the skipped branch, so ring dumps are written even when normal lines are
  // disabled.
  if (opts & lpfoWriteToFileDisabled) return;
  std::string line = rt.LDRTO_FinalText;
  line += "\r\n";
  fLogFile.WriteCached(Utf8ToCp1250(line), data.fLD_ErrNr > 0);
  // Said here rather than through the log, which drops what a provider logs while writing.
  for (const auto& removed : fLogFile.TakeRemovedBackups()) {
    TLogData note;
    note.LD_Text = "Old log backup removed (LogBackupCount reached): " + removed;
    TLogDataRT noteRt = rt;
    FormatLogLine(LogFmt(), note, noteRt);
    fLogFile.WriteCached(Utf8ToCp1250(noteRt.LDRTO_FinalText + "\r\n"), false);
  }
  if ((opts & lpfoWriteErrFiles) && data.fIsForErrFile) {
    // The error-file line is formatted again without the delta field, from a copy of rt, so the
    // main line's data stays untouched.
    TLogFmt noDelta = LogFmt();
    noDelta.DeltaTimeFormat.clear();
    TLogDataRT errRt = rt;
    FormatLogLine(noDelta, data, errRt);
    fErrFile.WriteCached(Utf8ToCp1250(errRt.LDRTO_FinalText + "\r\n"), true);
  }
}

// Only lpaFlush reaches the error file; backup, copy and delete act on the main log alone.
void TLogProviderFile::ProviderAction(TLogProviderAction action) {
  switch (action) {
    case lpaFlush:
      fLogFile.Flush();
      fErrFile.Flush();
      break;
    case lpaBackupNow:
      fLogFile.Flush();
      fLogFile.BackupNow();
      break;
    case lpaCopyToBackup:
      fLogFile.Flush();
      fLogFile.CopyToBackup();
      break;
    case lpaDeleteFile:
      fLogFile.DeleteFile();
      break;
  }
}
