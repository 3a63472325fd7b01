#include "app/display_update_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "infra/app_log.h"
#include "infra/ui_dispatcher.h"

namespace {

// Set once the payload has been applied or dropped; read by the producer that waits for it.
struct TDone {
  bool Finished = false;
  bool Applied = false;
  std::exception_ptr Error;
};

struct TEntry {
  TReceivedPayload Payload;
  size_t Bytes = 0;
  std::shared_ptr<TDone> Done;  // null: nobody waits
};

size_t ApproxBytes(const TReceivedPayload& p) {
  size_t n = p.Raw.size() + p.PoleText.size() + p.Document.SecurityData.size();
  for (const auto& s : p.Document.DisplayText) n += s.size();
  for (const auto& s : p.Document.ItemLines) n += s.size();
  return n;
}

}  // namespace

struct TDisplayUpdateQueue::TShared {
  TUiDispatcher* Ui = nullptr;
  std::mutex M;
  std::condition_variable Space;  // producers waiting for room
  std::condition_variable Done;   // producers waiting for their payload to be applied
  std::deque<TEntry> Queue;
  size_t QueuedBytes = 0;
  bool DrainPosted = false;
  bool Abandoned = false;
  // The user-interface thread's side; only touched there (cleared by the destructor).
  TApply Apply;
  TFlush Flush;

  bool Room(size_t bytes) const {
    return Queue.empty() || (Queue.size() < kMaxQueued && QueuedBytes + bytes <= kMaxQueuedBytes);
  }

  // Marks entries dropped and wakes whoever waits for them (lock held).
  static void Drop(std::deque<TEntry>& entries) {
    for (auto& e : entries)
      if (e.Done) e.Done->Finished = true;
  }

  static void Drain(const std::shared_ptr<TShared>& s) {
    std::deque<TEntry> batch;
    {
      std::lock_guard lock(s->M);
      batch.swap(s->Queue);
      s->QueuedBytes = 0;
      s->DrainPosted = false;
      if (!s->Apply) Drop(batch);  // the queue is gone
    }
    s->Space.notify_all();
    if (s->Apply) {
      for (auto& e : batch) {
        try {
          s->Apply(e.Payload);
        } catch (...) {
          if (e.Done) {
            e.Done->Error = std::current_exception();  // the waiting transport reports it
          } else {
            try {
              throw;
            } catch (const std::exception& ex) {
              AppLogException(ex, "ProcessReceivedData", 0);
            } catch (...) {
              AppLog(nullptr, 0, "ProcessReceivedData: unknown error");
            }
          }
        }
      }
      try {
        s->Flush();
      } catch (const std::exception& ex) {
        // The window keeps running; the next drain paints again.
        AppLogException(ex, "ProcessReceivedData", 0);
      }
      std::lock_guard lock(s->M);
      for (auto& e : batch) {
        if (!e.Done) continue;
        e.Done->Finished = true;
        e.Done->Applied = true;
      }
    }
    s->Done.notify_all();
  }
};

TDisplayUpdateQueue::TDisplayUpdateQueue(TUiDispatcher& ui, TApply apply, TFlush flush)
    : fShared(std::make_shared<TShared>()) {
  fShared->Ui = &ui;
  fShared->Apply = std::move(apply);
  fShared->Flush = std::move(flush);
}

TDisplayUpdateQueue::~TDisplayUpdateQueue() {
  Abandon();
  std::lock_guard lock(fShared->M);
  fShared->Apply = nullptr;
  fShared->Flush = nullptr;
}

bool TDisplayUpdateQueue::Receive(std::string_view payload, bool wait) {
  {
    std::lock_guard lock(fShared->M);
    if (fShared->Abandoned) return false;  // spare the decoding
  }
  return Push(DecodeReceivedPayload(payload), wait);
}

bool TDisplayUpdateQueue::Push(TReceivedPayload payload, bool wait) {
  const std::shared_ptr<TShared>& s = fShared;
  const size_t bytes = ApproxBytes(payload);
  auto done = wait ? std::make_shared<TDone>() : nullptr;
  bool post = false;
  {
    std::unique_lock lock(s->M);
    s->Space.wait(lock, [&] { return s->Abandoned || s->Room(bytes); });
    if (s->Abandoned) return false;
    s->Queue.push_back({std::move(payload), bytes, done});
    s->QueuedBytes += bytes;
    post = !s->DrainPosted;
    s->DrainPosted = true;
  }
  if (post) s->Ui->Post([s] { TShared::Drain(s); });
  if (!done) return true;
  std::unique_lock lock(s->M);
  s->Done.wait(lock, [&] { return done->Finished; });
  if (done->Error) std::rethrow_exception(done->Error);
  return done->Applied;
}

void TDisplayUpdateQueue::Abandon() {
  {
    std::lock_guard lock(fShared->M);
    fShared->Abandoned = true;
    TShared::Drop(fShared->Queue);
    fShared->Queue.clear();
    fShared->QueuedBytes = 0;
  }
  fShared->Space.notify_all();
  fShared->Done.notify_all();
}

void TDisplayUpdateQueue::Resume() {
  std::lock_guard lock(fShared->M);
  fShared->Abandoned = false;
}
