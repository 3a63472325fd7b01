#include "app/display_update_queue.h"

#include <deque>
#include <future>
#include <mutex>
#include <vector>

#include "infra/log/app_log.h"
#include "infra/ui_dispatcher.h"

namespace {

struct TEntry {
  TReceivedPayload Payload;
  size_t Bytes = 0;
  bool Wait = false;
  TPayloadSink::TDone Done;   // null: nobody waits
  std::function<void()> Job;  // set: a job instead of a payload
};

size_t ApproxBytes(const TReceivedPayload& p) {
  size_t n = p.Raw.size() + p.PoleText.size() + p.Document.SecurityData.size();
  for (const auto& s : p.Document.DisplayText) n += s.size();
  for (const auto& s : p.Document.ItemLines) n += s.size();
  return n;
}

void Finish(TPayloadSink::TDone& done, TPayloadSink::TResult result) {
  if (!done) return;
  auto d = std::move(done);
  done = nullptr;
  d(std::move(result));
}

}  // namespace

struct TDisplayUpdateQueue::TShared {
  TUiDispatcher* Ui = nullptr;
  std::mutex M;
  std::deque<TEntry> Queue;
  // Producers that found the queue full: taken in order as the drains make room. Each
  // producer waits for its `done` before it reads on, so this holds one payload per source.
  std::deque<TEntry> Waiting;
  size_t QueuedBytes = 0;
  bool DrainPosted = false;
  bool Abandoned = false;
  // The user-interface thread's side; only touched there (cleared by the destructor).
  TApply Apply;
  TFlush Flush;

  bool Room(size_t bytes) const {
    return Queue.empty() || (Queue.size() < kMaxQueued && QueuedBytes + bytes <= kMaxQueuedBytes);
  }

  // Moves waiting producers into the queue while there is room (lock held); the `done` of
  // those that do not wait for the apply goes to `ready`.
  void AdmitWaiting(std::vector<TEntry>& ready) {
    while (!Waiting.empty() && Room(Waiting.front().Bytes)) {
      TEntry e = std::move(Waiting.front());
      Waiting.pop_front();
      QueuedBytes += e.Bytes;
      if (!e.Wait) {
        ready.push_back({{}, 0, false, std::move(e.Done), {}});
        e.Done = nullptr;
      }
      Queue.push_back(std::move(e));
    }
  }

  // Posts a drain unless one is on its way (lock held); true when the caller must post it.
  bool NeedDrain() {
    if (DrainPosted || Queue.empty()) return false;
    DrainPosted = true;
    return true;
  }

  static void Drain(const std::shared_ptr<TShared>& s) {
    std::deque<TEntry> batch;
    std::vector<TEntry> ready;
    bool post = false;
    {
      std::lock_guard lock(s->M);
      batch.swap(s->Queue);
      s->QueuedBytes = 0;
      s->DrainPosted = false;
      if (s->Apply) {
        s->AdmitWaiting(ready);
        post = s->NeedDrain();
      }
    }
    for (auto& e : ready) Finish(e.Done, {true, nullptr});
    if (post) s->Ui->Post([s] { TShared::Drain(s); });
    if (!s->Apply) {  // the queue is gone
      for (auto& e : batch) Finish(e.Done, {});
      return;
    }
    std::vector<std::exception_ptr> errors(batch.size());
    bool applied = false;
    for (size_t i = 0; i < batch.size(); ++i) {
      auto& e = batch[i];
      if (e.Job) {
        try {
          e.Job();
        } catch (const std::exception& ex) {
          AppLogException(ex, "UiJob", 0);
        } catch (...) {
          AppLog(nullptr, 0, "UiJob: unknown error");
        }
        continue;
      }
      applied = true;
      try {
        s->Apply(e.Payload);
      } catch (...) {
        if (e.Done) {
          errors[i] = std::current_exception();  // the waiting transport reports it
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
      if (applied) s->Flush();
    } catch (const std::exception& ex) {
      // The window keeps running; the next drain paints again.
      AppLogException(ex, "ProcessReceivedData", 0);
    }
    for (size_t i = 0; i < batch.size(); ++i) Finish(batch[i].Done, {true, errors[i]});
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

bool TDisplayUpdateQueue::RefusedWhileAbandoned(TDone& done) {
  {
    std::unique_lock lock(fShared->M);
    if (!fShared->Abandoned) return false;
  }
  Finish(done, {});  // spares the decoding
  return true;
}

void TDisplayUpdateQueue::Submit(std::string_view payload, bool wait, TDone done) {
  if (RefusedWhileAbandoned(done)) return;
  SubmitDecoded(DecodeReceivedPayload(payload), wait, std::move(done));
}

void TDisplayUpdateQueue::SubmitOwned(std::string payload, bool wait, TDone done) {
  if (RefusedWhileAbandoned(done)) return;
  SubmitDecoded(DecodeOwnedPayload(std::move(payload)), wait, std::move(done));
}

void TDisplayUpdateQueue::SubmitDecoded(TReceivedPayload payload, bool wait, TDone done) {
  const std::shared_ptr<TShared>& s = fShared;
  const size_t bytes = ApproxBytes(payload);
  bool post = false;
  bool queuedNow = false;
  {
    std::lock_guard lock(s->M);
    if (s->Abandoned) {
      // fall through to Finish below
    } else if (s->Waiting.empty() && s->Room(bytes)) {
      s->QueuedBytes += bytes;
      s->Queue.push_back({std::move(payload), bytes, wait, wait ? std::move(done) : nullptr, {}});
      queuedNow = true;
      post = s->NeedDrain();
    } else {
      s->Waiting.push_back({std::move(payload), bytes, wait, std::move(done), {}});
      return;
    }
  }
  if (post) s->Ui->Post([s] { TShared::Drain(s); });
  if (!queuedNow)
    Finish(done, {});
  else if (!wait)
    Finish(done, {true, nullptr});
}

void TDisplayUpdateQueue::SubmitJob(std::function<void()> job, std::function<void(bool)> done) {
  const std::shared_ptr<TShared>& s = fShared;
  TDone finish;
  if (done) finish = [done = std::move(done)](TResult r) { done(r.Applied); };
  bool post = false;
  bool queued = false;
  {
    std::lock_guard lock(s->M);
    if (!s->Abandoned) {
      // Jobs are small and go past producers waiting for room: an answer is due at once.
      s->Queue.push_back({{}, 0, true, std::move(finish), std::move(job)});
      queued = true;
      post = s->NeedDrain();
    }
  }
  if (post) s->Ui->Post([s] { TShared::Drain(s); });
  if (!queued) Finish(finish, {});
}

bool TDisplayUpdateQueue::Push(TReceivedPayload payload, bool wait) {
  std::promise<TResult> result;
  auto got = result.get_future();
  SubmitDecoded(std::move(payload), wait, [&result](TResult r) { result.set_value(std::move(r)); });
  TResult r = got.get();
  if (r.Error) std::rethrow_exception(r.Error);
  return r.Applied;
}

void TDisplayUpdateQueue::Abandon() {
  std::deque<TEntry> dropped;
  {
    std::lock_guard lock(fShared->M);
    fShared->Abandoned = true;
    dropped.swap(fShared->Queue);
    for (auto& e : fShared->Waiting) dropped.push_back(std::move(e));
    fShared->Waiting.clear();
    fShared->QueuedBytes = 0;
  }
  for (auto& e : dropped) Finish(e.Done, {});
}

void TDisplayUpdateQueue::Resume() {
  std::lock_guard lock(fShared->M);
  fShared->Abandoned = false;
}
