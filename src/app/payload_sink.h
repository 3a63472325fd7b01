#pragma once
// Where the display's servers deliver payloads: called in the transport thread that received
// the payload, so that the decoding work stays off the user-interface thread.
#include <string_view>

class TPayloadSink {
 public:
  virtual ~TPayloadSink() = default;
  // wait: returns once the payload has been applied on the user-interface thread (its
  // error, if any, is rethrown here); otherwise once it is queued. False when abandoned
  // because the servers stop.
  virtual bool Receive(std::string_view payload, bool wait) = 0;
  // The servers stop (user-interface thread): payloads not yet applied are dropped and
  // waiting callers give up; later calls are refused until Resume.
  virtual void Abandon() = 0;
  virtual void Resume() = 0;
};
