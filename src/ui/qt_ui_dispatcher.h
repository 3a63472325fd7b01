#pragma once
// The user-interface thread hand-over on Qt's event loop: RunSync is a blocking queued call
// (run at once when already on the UI thread), Post a queued one.
#include <memory>

#include "infra/ui_dispatcher.h"

class QObject;

class TQtUiDispatcher : public TUiDispatcher {
 public:
  // Create on the UI thread; jobs run in that thread's event loop.
  TQtUiDispatcher();
  ~TQtUiDispatcher() override;
  void RunSync(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;
  bool IsUiThread() const;

 private:
  std::unique_ptr<QObject> fContext;
};
