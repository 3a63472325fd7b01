/*
 * Runs queued functions on one worker thread started in the constructor. Post appends under the
 * mutex and wakes the loop, RunSync posts a packaged task and blocks on its future, and the
 * destructor sets the stop flag and joins.
 */
#include "infra/ui_dispatcher.h"

#include <exception>
#include <future>

TThreadUiDispatcher::TThreadUiDispatcher() : fThread([this] { Loop(); }) {}

TThreadUiDispatcher::~TThreadUiDispatcher() {
  {
    std::lock_guard lock(fMutex);
    fStop = true;
  }
  fCv.notify_all();
  fThread.join();
}

void TThreadUiDispatcher::RunSync(std::function<void()> fn) {
  // On the worker itself, waiting on the future would block the only thread that could run the
  // task, so the function runs inline.
  if (IsUiThread()) {
    fn();
    return;
  }
  std::packaged_task<void()> task(std::move(fn));
  auto done = task.get_future();
  Post([&task] { task(); });
  done.get();
}

void TThreadUiDispatcher::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(fMutex);
    fQueue.push_back(std::move(fn));
  }
  fCv.notify_one();
}

void TThreadUiDispatcher::Drain() {
  RunSync([] {});
}

void TThreadUiDispatcher::Loop() {
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock lock(fMutex);
      fCv.wait(lock, [this] { return fStop || !fQueue.empty(); });
      // With fStop set, the loop still runs everything left in the queue and returns only once it
      // is empty.
      if (fQueue.empty()) return;
      fn = std::move(fQueue.front());
      fQueue.pop_front();
    }
    try {
      fn();
    } catch (...) {
      // A posted job has no caller to report to; RunSync jobs carry their own exception
      // through the packaged task.
    }
  }
}
