#pragma once
// A session's wait for someone else's completion (the payload queue, a job on the user-
// interface thread) that its owner can cut short: after Stop the current wait and every later
// one resume at once with `T{}`, so stopping a server never waits for a thread that may be
// waiting for the one that stops it. One wait at a time (a session waits in sequence).
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "net/await_completion.h"

class TStoppableWait {
 public:
  // Inside a coroutine: hands `start` a function to call once with the result, from any
  // thread; resumes with that result, or with `T{}` when stopped or when every copy of the
  // function was dropped uncalled.
  template <class T>
  boost::asio::awaitable<T> Await(std::function<void(std::function<void(T)>)> start) {
    // Named, not a temporary of the co_await statement: g++ 12 destroys those twice.
    std::function<void(std::function<void(T)>)> begin =
        [this, start = std::move(start)](std::function<void(T)> complete) {
          // Owned by the function handed out only: dropping it still resumes the session.
          auto owned = std::make_shared<std::function<void(T)>>(std::move(complete));
          bool stopped = false;
          {
            std::lock_guard lock(fLock);
            stopped = fStopped;
            if (!stopped)
              fRelease = [weak = std::weak_ptr(owned)] {
                if (auto c = weak.lock()) (*c)(T{});
              };
          }
          if (stopped) {
            (*owned)(T{});
            return;
          }
          start([owned](T value) { (*owned)(std::move(value)); });
        };
    auto completion = AwaitCompletion<T>(std::move(begin));
    T result = co_await std::move(completion);
    {
      std::lock_guard lock(fLock);
      fRelease = nullptr;
    }
    co_return result;
  }

  // Any thread; never waits.
  void Stop() {
    std::function<void()> release;
    {
      std::lock_guard lock(fLock);
      fStopped = true;
      release.swap(fRelease);
    }
    if (release) release();
  }
  void Reset() {
    std::lock_guard lock(fLock);
    fStopped = false;
  }

 private:
  std::mutex fLock;
  bool fStopped = false;
  std::function<void()> fRelease;
};
