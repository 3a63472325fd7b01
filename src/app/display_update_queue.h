#pragma once
// Received payloads, decoded in the transport threads, on their way to the user-interface
// thread. The first payload that finds the queue empty posts one drain; the drain takes
// everything queued by then, applies each in order and then lets the window fit and paint
// once for the newest state. No timer: a lone payload is applied as soon as the
// user-interface thread runs the drain.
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
  // Limits of the queue: a producer that finds it full waits (a datagram burst is slowed
  // down, not dropped, and memory stays bounded). One payload is always taken.
  static constexpr size_t kMaxQueued = 1024;
  static constexpr size_t kMaxQueuedBytes = 32u << 20;

  TDisplayUpdateQueue(TUiDispatcher& ui, TApply apply, TFlush flush);
  // On the user-interface thread: a drain still posted then does nothing.
  ~TDisplayUpdateQueue() override;
  TDisplayUpdateQueue(const TDisplayUpdateQueue&) = delete;
  TDisplayUpdateQueue& operator=(const TDisplayUpdateQueue&) = delete;

  bool Receive(std::string_view payload, bool wait) override;
  bool Push(TReceivedPayload payload, bool wait);
  void Abandon() override;
  void Resume() override;

  struct TShared;

 private:
  std::shared_ptr<TShared> fShared;
};
