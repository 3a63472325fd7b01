#pragma once
// The user-interface thread hand-over on Qt's event loop: Post is a queued call.
#include <memory>

#include "infra/ui_dispatcher.h"

class QObject;

class TQtUiDispatcher : public TUiDispatcher {
 public:
  // Create on the UI thread; jobs run in that thread's event loop.
  TQtUiDispatcher();
  ~TQtUiDispatcher() override;
  void Post(std::function<void()> fn) override;
  bool IsUiThread() const;

 private:
  std::unique_ptr<QObject> fContext;
};
