#pragma once
// Where the display's servers deliver payloads. Called on the network loop (or the thread
// that received the payload), so that the decoding work stays off the user-interface thread;
// never blocks: the caller learns through `done` when to go on.
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class TPayloadSink {
 public:
  struct TResult {
    bool Applied = false;      // false: dropped because the servers stop
    std::exception_ptr Error;  // applying it raised this (reported by the caller)
  };
  // Called exactly once, from any thread.
  using TDone = std::function<void(TResult result)>;

  virtual ~TPayloadSink() = default;
  // wait: `done` follows once the payload has been applied on the user-interface thread;
  // otherwise once it is queued (at once while the queue has room, later when it is full,
  // so that a burst is slowed down, not dropped, and memory stays bounded).
  virtual void Submit(std::string_view payload, bool wait, TDone done) = 0;
  // The same for a payload the caller hands over, so that it need not be copied (a request
  // body of megabytes is held once); sinks that cannot use it take it as a view.
  virtual void SubmitOwned(std::string payload, bool wait, TDone done) {
    Submit(payload, wait, std::move(done));
  }
  // A job for the user-interface thread, run in turn with the payloads; `done(ran)` follows
  // from any thread (see TUiJobSubmit). Dropped like a payload while abandoned.
  virtual void SubmitJob(std::function<void()> job, std::function<void(bool ran)> done) = 0;
  // The servers stop (user-interface thread): payloads not yet applied are dropped and
  // every `done` outstanding is called with Applied false; later calls are refused until
  // Resume.
  virtual void Abandon() = 0;
  virtual void Resume() = 0;
};
