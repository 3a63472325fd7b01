#pragma once
// The one way transports hand work to the user-interface thread, which owns all display
// state. RunSync blocks the caller until the UI thread has run the function (called on the
// UI thread itself it runs at once); Post queues it and returns.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TUiDispatcher {
 public:
  virtual ~TUiDispatcher() = default;
  virtual void RunSync(std::function<void()> fn) = 0;
  virtual void Post(std::function<void()> fn) = 0;
};

// A UI thread of its own, for tests and tools without a window: runs queued functions in
// order on one worker thread. Exceptions thrown by a function reach the RunSync caller;
// from Post they are dropped (a posted job has nobody to report to).
class TThreadUiDispatcher : public TUiDispatcher {
 public:
  TThreadUiDispatcher();
  ~TThreadUiDispatcher() override;
  TThreadUiDispatcher(const TThreadUiDispatcher&) = delete;
  TThreadUiDispatcher& operator=(const TThreadUiDispatcher&) = delete;

  void RunSync(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;
  bool IsUiThread() const { return std::this_thread::get_id() == fThread.get_id(); }
  // Waits until everything queued so far has run.
  void Drain();

 private:
  void Loop();

  std::mutex fMutex;
  std::condition_variable fCv;
  std::deque<std::function<void()>> fQueue;
  bool fStop = false;
  std::thread fThread;
};
