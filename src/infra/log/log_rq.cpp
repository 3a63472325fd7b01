#include "infra/log/log_rq.h"

#include "infra/errors/error_texts.h"
#include "infra/errors/exception_base.h"
#include "infra/log/log_provider_file.h"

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
    for (const auto& provider : *list) provider->ProcessMessage(d);
    if (OnAfterProviders) OnAfterProviders(d);
  } catch (...) {
    // Logging never fails its caller.
  }
  --tlInProviders;
}

void TLogRQBase::SwapProviders(std::shared_ptr<const TProviderList> list) {
  // Messages in flight on other threads keep the old list, and its providers, alive.
  fProviders.store(std::move(list));
}

void TLogRQBase::LogProviderAdd(std::shared_ptr<TLogProviderBase> provider) {
  if (!provider) return;
  std::lock_guard lock(fListLock);
  auto cur = fProviders.load();
  for (const auto& p : *cur)
    if (p == provider) return;
  if (auto* file = dynamic_cast<TLogProviderFile*>(provider.get())) {
    std::string name = LogFileName();
    if (!name.empty() && !file->HasFileName()) file->SetLogFileName(name);
  }
  auto next = std::make_shared<TProviderList>(*cur);
  next->push_back(std::move(provider));
  SwapProviders(std::move(next));
}

bool TLogRQBase::LogProviderRemove(const TLogProviderBase* provider) {
  std::lock_guard lock(fListLock);
  auto cur = fProviders.load();
  auto next = std::make_shared<TProviderList>();
  bool found = false;
  for (const auto& p : *cur) {
    if (p.get() == provider)
      found = true;
    else
      next->push_back(p);
  }
  if (found) SwapProviders(std::move(next));
  return found;
}

void TLogRQBase::LogProvidersClear() {
  std::lock_guard lock(fListLock);
  SwapProviders(std::make_shared<const TProviderList>());
}

void TLogRQBase::LogProviders_SetLogLevel(TLogFmtType kind, uint8_t level) {
  for (const auto& p : *fProviders.load())
    if (p->LogFmtType() == kind) p->SetLevel(level);
}

void TLogRQBase::FlushCache() {
  for (const auto& p : *fProviders.load()) {
    try {
      p->ProviderAction(lpaFlush);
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
  for (const auto& p : *fProviders.load())
    if (auto* file = dynamic_cast<TLogProviderFile*>(p.get())) file->SetLogFileName(path);
}

std::string TLogRQBase::LogFileName() const {
  return *fLogFileName.load();
}
