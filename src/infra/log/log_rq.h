#pragma once
// The log object: accepts messages from any thread, prepares them (error text, prefix) and
// hands them to its providers. It takes no lock on the message path: the provider list is
// an immutable snapshot that is swapped whole when providers are added or removed.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "infra/log/log_data.h"
#include "infra/log/log_provider.h"
#include "infra/log/log_snapshot.h"

enum TLogPrefixNameOption : uint32_t {
  gonLogDescr = 1u << 0,
  gonAction = 1u << 1,
  gonComponent = 1u << 2,
  gonPropName = 1u << 3,
  gonClassName = 1u << 4,
};
enum TLogOption : uint32_t { loLogGetLastErrorDisabled = 1u << 0 };

struct TLogSettingsBase {
  uint32_t fLogPrefixNameOptions = 0;
  uint32_t fLogOptions = 0;
};

class TLogRQBase {
 public:
  using TProviderList = std::vector<std::shared_ptr<TLogProviderBase>>;

  TLogRQBase();
  // Lets go of the providers (the file provider writes out its cache when its last user
  // lets go of it).
  ~TLogRQBase();
  TLogRQBase(const TLogRQBase&) = delete;
  TLogRQBase& operator=(const TLogRQBase&) = delete;

  // --- messages (never throw) ---
  void Log(TLogSender sender, int32_t errNr, std::string_view what);   // level 3
  void LogP(TLogSender sender, int32_t errNr, std::string_view what);  // level 9
  void LogAlways(TLogSender sender, int32_t errNr, std::string_view what);
  void LogException(const std::exception& e, std::string_view text, int32_t errNr);
  void LogOpts(TLogSender sender, int32_t errNr, std::string_view what, uint8_t level,
               TLogDataOpts opts);
  void LogData(TLogData data);

  // --- providers ---
  // The log shares the provider with the caller; a provider added twice is kept once.
  void LogProviderAdd(std::shared_ptr<TLogProviderBase> provider);
  // Takes a provider out of the list at once. Messages already being handed out keep it
  // alive until they are done; it goes when its last user lets go of it.
  bool LogProviderRemove(const TLogProviderBase* provider);
  void LogProvidersClear();
  std::shared_ptr<const TProviderList> Providers() const { return fProviders.load(); }
  // Level of every provider of a kind.
  void LogProviders_SetLogLevel(TLogFmtType kind, uint8_t level);
  void FlushCache();

  // --- state ---
  void SetLogInitInitialized(bool on) { fRT_LogInitInitialized = on; }
  bool LogInitInitialized() const { return fRT_LogInitInitialized; }
  void DisableLogTemporary() { ++fTempDisable; }
  void EnableTemporaryDisabledLog();
  // The log file path handed to file providers (AppLogSetFileName).
  void SetLogFileName(const std::string& path);
  std::string LogFileName() const;

  TLogSettingsBase fLogSettingsBase;
  int RT_LogPrefixLevel = 0;
  // Optional hooks around the providers (unset in the display).
  std::function<void(TLogData&)> OnBeforeProviders;
  std::function<void(const TLogData&)> OnAfterProviders;

 private:
  void SwapProviders(std::shared_ptr<const TProviderList> list);

  std::mutex fListLock;  // serialises changes of the list, not messages
  TSharedSnapshot<const TProviderList> fProviders;
  std::atomic<bool> fRT_LogInitInitialized{false};
  std::atomic<int> fTempDisable{0};
  std::atomic<int> fInProcess{0};
  TSharedSnapshot<const std::string> fLogFileName;
};
