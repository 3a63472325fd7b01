#pragma once
// Synchronous hand-over of a server thread's work to the user-interface thread that a
// stopping server can abandon. A plain RunSync would dead-lock when the UI thread itself
// stops the server (it joins the very thread that waits for it); here the waiting thread
// gives up as soon as the server aborts, and the queued job then does nothing.
#include <atomic>
#include <functional>
#include <memory>

#include "infra/ui_dispatcher.h"

class TUiHandOver {
 public:
  // dispatcher may be null: the work then runs in the calling thread.
  explicit TUiHandOver(TUiDispatcher* dispatcher);

  // Runs fn on the UI thread and waits until it ran. False when abandoned before fn started
  // (Abort). An exception thrown by fn reaches the caller.
  bool Run(std::function<void()> fn);
  // Waiting calls that have not started give up at once; later calls are refused until
  // Reset.
  void Abort();
  void Reset();
  bool Aborted() const;
  TUiDispatcher* Dispatcher() const { return fDispatcher; }

  struct TShared;

 private:
  TUiDispatcher* fDispatcher;
  // Shared with the queued jobs, which may run after this object is gone.
  std::shared_ptr<TShared> fShared;
};
