#pragma once
// How work reaches the user-interface thread, which owns all display state: Post queues a
// function and returns. The servers never wait for that thread; they go through the payload
// queue, which posts here.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TUiDispatcher {
 public:
  virtual ~TUiDispatcher() = default;
  virtual void Post(std::function<void()> fn) = 0;
};

// A UI thread of its own, for tests and tools without a window: runs queued functions in
// order on one worker thread. Exceptions thrown by a function reach the RunSync caller (a
// test's way to look at the UI thread's state); from Post they are dropped.
class TThreadUiDispatcher : public TUiDispatcher {
 public:
  TThreadUiDispatcher();
  ~TThreadUiDispatcher() override;
  TThreadUiDispatcher(const TThreadUiDispatcher&) = delete;
  TThreadUiDispatcher& operator=(const TThreadUiDispatcher&) = delete;

  void RunSync(std::function<void()> fn);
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
