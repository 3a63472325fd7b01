#pragma once
// Received payloads, decoded on the network loop, on their way to the user-interface
// thread: the one queue every source (UDP, TCP, HTTPS, serial) hands its payloads to. The first
// payload that finds the queue empty posts one drain; the drain takes everything queued by then,
// applies each in order and then lets the window fit and paint once for the newest state. No timer:
// a lone payload is applied as soon as the user-interface thread runs the drain.
#include <cstddef>
#include <functional>
#include <memory>

#include "app/payload_sink.h"
#include "app/received_payload.h"

class TUiDispatcher;

class TDisplayUpdateQueue : public TPayloadSink {
 public:
  // Both run on the user-interface thread: `apply` once per payload (it may throw), `flush`
  // once after every drain.
  using TApply = std::function<void(TReceivedPayload& payload)>;
  using TFlush = std::function<void()>;
  // Limits of the queue: a producer that finds it full is told to go on only when there is
  // room (a datagram burst is slowed down, not dropped, and memory stays bounded). One
  // payload is always taken.
  static constexpr size_t kMaxQueued = 1024;
  static constexpr size_t kMaxQueuedBytes = 32u << 20;

  TDisplayUpdateQueue(TUiDispatcher& ui, TApply apply, TFlush flush);
  // On the user-interface thread: a drain still posted then does nothing.
  ~TDisplayUpdateQueue() override;
  TDisplayUpdateQueue(const TDisplayUpdateQueue&) = delete;
  TDisplayUpdateQueue& operator=(const TDisplayUpdateQueue&) = delete;

  // Decodes in the calling thread, then queues (see TPayloadSink).
  void Submit(std::string_view payload, bool wait, TDone done) override;
  void SubmitOwned(std::string payload, bool wait, TDone done) override;
  void SubmitDecoded(TReceivedPayload payload, bool wait, TDone done);
  // A job for the user-interface thread, run in turn with the payloads (see TUiJobSubmit);
  // an exception it raises is logged.
  void SubmitJob(std::function<void()> job, std::function<void(bool ran)> done) override;
  // Blocking form for a thread of its own (never the network loop or the UI thread):
  // returns when `done` would be called; the apply error is rethrown; false when dropped.
  bool Push(TReceivedPayload payload, bool wait);
  void Abandon() override;
  void Resume() override;

  struct TShared;

 private:
  // Finishes `done` unapplied while the servers stop; false otherwise.
  bool RefusedWhileAbandoned(TDone& done);

  std::shared_ptr<TShared> fShared;
};
