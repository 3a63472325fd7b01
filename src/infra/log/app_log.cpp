/*
 * Sends every application log call to one process-wide log object held in a shared snapshot, and
 * each entry point does nothing while none exists. Logging calls only load the snapshot, without
 * any lock. Creating and freeing the object are serialised by gCreateLock. AppLogFree detaches the
 * object before switching it off and clearing its providers.
 */
#include "infra/log/app_log.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "infra/log/log_rq.h"
#include "infra/log/log_snapshot.h"

namespace {

// Readers take a reference for the duration of one message, so freeing the log while
// another thread logs is safe.
TSharedSnapshot<TLogRQBase> gLog;
std::mutex gCreateLock;

}  // namespace

void AppLog(TLogSender sender, int32_t errNr, std::string_view what) {
  if (auto log = gLog.load()) log->Log(sender, errNr, what);
}

void AppLogP(TLogSender sender, int32_t errNr, std::string_view what) {
  if (auto log = gLog.load()) log->LogP(sender, errNr, what);
}

void AppLogException(const std::exception& e, std::string_view text, int32_t errNr) {
  if (auto log = gLog.load()) log->LogException(e, text, errNr);
}

void AppLogNoDisplay(TLogSender sender, int32_t errNr, std::string_view what) {
  if (auto log = gLog.load())
    log->LogOpts(sender, errNr, what, kLogLevelNormal, ldoForceDisplayOff);
}

void AppLogNoFile(TLogSender sender, int32_t errNr, std::string_view what) {
  if (auto log = gLog.load()) log->LogOpts(sender, errNr, what, kLogLevelNormal, ldoForceFileOff);
}

void AppLogFlush() {
  if (auto log = gLog.load()) log->FlushCache();
}

bool AppLogExists() {
  return gLog.load() != nullptr;
}

TLogRQBase& AppLogCreate() {
  // The lock turns check-then-store into one step. Without it, two first callers could each store
  // an object and the first one would be replaced.
  std::lock_guard lock(gCreateLock);
  auto log = gLog.load();
  if (!log) {
    log = std::make_shared<TLogRQBase>();
    gLog.store(log);
  }
  return *log;
}

void AppLogSetInitialized(bool on) {
  if (auto log = gLog.load()) log->SetLogInitInitialized(on);
}

void AppLogFree() {
  std::shared_ptr<TLogRQBase> log;
  {
    std::lock_guard lock(gCreateLock);
    // The exchange runs under the same lock, so a later AppLogCreate builds a fresh object rather
    // than returning the one being freed.
    log = gLog.exchange(nullptr);
  }
  // Freeing twice, or before any create, does nothing.
  if (!log) return;
  log->SetLogInitInitialized(false);
  log->LogProvidersClear();
  // The object itself goes when the last message still using it is done.
}

void AppLogSetFileName(const std::string& path) {
  if (auto log = gLog.load()) log->SetLogFileName(path);
}

void AppLogSetLevel(TLogFmtType kind, uint8_t level) {
  if (auto log = gLog.load()) log->LogProviders_SetLogLevel(kind, level);
}

void AppLogAddProvider(std::shared_ptr<TLogProviderBase> provider) {
  if (auto log = gLog.load()) log->LogProviderAdd(std::move(provider));
}

void AppLogRemoveProvider(const TLogProviderBase* provider) {
  if (auto log = gLog.load()) log->LogProviderRemove(provider);
}
