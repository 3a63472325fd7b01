#include "infra/log_rq.h"

#include <chrono>
#include <thread>

#include "infra/error_texts.h"
#include "infra/exception_base.h"
#include "infra/log_provider_file.h"

// System error codes of the calling thread are not logged on this platform: errno is only
// meaningful right after a failing call, and at a log call it almost always holds a stale
// value from some earlier, already handled call, so such lines would be noise.

namespace {

// Per-thread guard: a provider that logs while a message is being handed out on the same
// thread has its message dropped instead of recursing.
thread_local int tlInProviders = 0;

struct TCounterGuard {
  explicit TCounterGuard(std::atomic<int>& c) : fC(c) { ++fC; }
  ~TCounterGuard() { --fC; }
  std::atomic<int>& fC;
};

}  // namespace

void TLogData::SetErrNr(int32_t n) {
  fLD_ErrNr = n;
  fIsInfo = IsInfoNumber(n);
  fIsErrorNotInfo = IsErrorNumber(n);
  fIsForErrFile = IsErrorFileNumber(n);
}

TLogRQBase::TLogRQBase()
    : fProviders(std::make_shared<const TProviderList>()),
      fLogFileName(std::make_shared<const std::string>()) {}

TLogRQBase::~TLogRQBase() {
  fRT_LogInitInitialized = false;
  LogProvidersClear();
}

void TLogRQBase::Log(TLogSender sender, int32_t errNr, std::string_view what) {
  LogOpts(sender, errNr, what, kLogLevelNormal, 0);
}

void TLogRQBase::LogP(TLogSender sender, int32_t errNr, std::string_view what) {
  LogOpts(sender, errNr, what, kLogLevelDetail, 0);
}

void TLogRQBase::LogAlways(TLogSender sender, int32_t errNr, std::string_view what) {
  LogOpts(sender, errNr, what, kLogLevelNormal, ldoForceFileOn | ldoForceDisplayOn);
}

void TLogRQBase::LogException(const std::exception& e, std::string_view text, int32_t errNr) {
  if (!fRT_LogInitInitialized) return;
  try {
    std::string t(text);
    if (!t.empty()) t += ' ';
    t += ExceptionClassName(e);
    t += ' ';
    t += e.what();
    LogOpts(nullptr, errNr, t, kLogLevelNormal, ldoException);
  } catch (...) {
    // Logging never fails its caller.
  }
}

void TLogRQBase::LogOpts(TLogSender sender, int32_t errNr, std::string_view what, uint8_t level,
                         TLogDataOpts opts) {
  // Cheap exit before anything is copied.
  if (!fRT_LogInitInitialized || fTempDisable.load() > 0 || tlInProviders > 0) return;
  try {
    TLogData d;
    d.Sender = sender;
    d.LD_LogFromLogLevel = level;
    d.LogDataOpts = opts;
    d.LD_Text = std::string(what);
    d.SetErrNr(errNr);
    LogData(std::move(d));
  } catch (...) {
    // Logging never fails its caller.
  }
}

void TLogRQBase::LogData(TLogData d) {
  if (!fRT_LogInitInitialized || fTempDisable.load() > 0) return;
  if (tlInProviders > 0) return;
  ++tlInProviders;
  TCounterGuard inProcess(fInProcess);
  try {
    const int32_t n = d.fLD_ErrNr;
    if (n != 0 && !(d.LogDataOpts & ldoNoPrepareErr)) d.LD_Text = ErrorTextFor(n, d.LD_Text);
    if (d.LD_TextPrefix.empty() && n > 0)
      d.LD_TextPrefix = (IsInfoNumber(n) ? "EInfo:" : "Error:") + FormatErrorNumber(n, true);
    if (OnBeforeProviders) OnBeforeProviders(d);
    std::shared_ptr<const TProviderList> list = fProviders.load();
    for (const TProviderEntry& e : *list) e.Provider->ProcessMessage(d);
    if (OnAfterProviders) OnAfterProviders(d);
  } catch (...) {
    // Logging never fails its caller.
  }
  --tlInProviders;
}

void TLogRQBase::SwapProviders(std::shared_ptr<const TProviderList> list) {
  std::weak_ptr<const TProviderList> old = fProviders.exchange(std::move(list));
  // Messages in flight on other threads still hold the old list; wait (bounded) so that a
  // removed provider is not used after the caller deletes it. The calling thread's own
  // message, if any, holds it too, hence the bound.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!old.expired() && tlInProviders == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
}

void TLogRQBase::LogProviderAdd(TLogProviderBase* provider, bool freeWithLog) {
  if (!provider) return;
  std::lock_guard lock(fListLock);
  auto cur = fProviders.load();
  for (const auto& e : *cur)
    if (e.Provider.get() == provider) return;
  auto next = std::make_shared<TProviderList>(*cur);
  std::shared_ptr<TLogProviderBase> sp =
      freeWithLog ? std::shared_ptr<TLogProviderBase>(provider)
                  : std::shared_ptr<TLogProviderBase>(provider, [](TLogProviderBase*) {});
  next->push_back({std::move(sp), freeWithLog});
  cur.reset();  // the wait below must not count our own reference
  if (auto* file = dynamic_cast<TLogProviderFile*>(provider)) {
    std::string name = LogFileName();
    if (!name.empty() && !file->HasFileName()) file->SetLogFileName(name);
  }
  SwapProviders(std::move(next));
}

bool TLogRQBase::LogProviderRemove(TLogProviderBase* provider) {
  std::lock_guard lock(fListLock);
  auto cur = fProviders.load();
  auto next = std::make_shared<TProviderList>();
  bool found = false;
  for (const auto& e : *cur) {
    if (e.Provider.get() == provider) {
      found = true;
    } else {
      next->push_back(e);
    }
  }
  cur.reset();
  if (found) SwapProviders(std::move(next));
  return found;
}

void TLogRQBase::LogProvidersClear() {
  std::lock_guard lock(fListLock);
  SwapProviders(std::make_shared<const TProviderList>());
}

void TLogRQBase::LogProviders_SetLogLevel(TLogFmtType kind, uint8_t level) {
  for (const auto& e : *fProviders.load())
    if (e.Provider->LogFmtType() == kind) e.Provider->SetLevel(level);
}

void TLogRQBase::FlushCache() {
  for (const auto& e : *fProviders.load()) {
    try {
      e.Provider->ProviderAction(lpaFlush);
    } catch (...) {
      // Flushing is best effort.
    }
  }
}

void TLogRQBase::EnableTemporaryDisabledLog() {
  int v = fTempDisable.load();
  while (v > 0 && !fTempDisable.compare_exchange_weak(v, v - 1)) {
  }
}

void TLogRQBase::SetLogFileName(const std::string& path) {
  fLogFileName.store(std::make_shared<const std::string>(path));
  for (const auto& e : *fProviders.load())
    if (auto* file = dynamic_cast<TLogProviderFile*>(e.Provider.get())) file->SetLogFileName(path);
}

std::string TLogRQBase::LogFileName() const {
  return *fLogFileName.load();
}
