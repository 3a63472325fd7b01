/*
 * Run posts a job to the dispatcher and waits on the shared condition until the job is Done or,
 * while it is still Pending, the hand-over is aborted. The waiter then marks the job Cancelled, so
 * the queued lambda returns without running fn. The lock, condition and abort flag live in a
 * shared block that the lambda also holds, so a job that runs late still finds them.
 */
#include "infra/ui_hand_over.h"

#include <condition_variable>
#include <exception>
#include <mutex>

// One lock and one condition for the hand-over and all its jobs: Abort wakes every waiter.
struct TUiHandOver::TShared {
  std::mutex m;
  std::condition_variable cv;
  bool aborted = false;
};

namespace {
enum class TJobState { Pending, Running, Done, Cancelled };

struct TJob {
  TJobState state = TJobState::Pending;
  std::exception_ptr error;
  std::function<void()> fn;
};
}  // namespace

TUiHandOver::TUiHandOver(TUiDispatcher* dispatcher)
    : fDispatcher(dispatcher), fShared(std::make_shared<TShared>()) {}

void TUiHandOver::Abort() {
  {
    std::lock_guard lock(fShared->m);
    fShared->aborted = true;
  }
  fShared->cv.notify_all();
}

void TUiHandOver::Reset() {
  std::lock_guard lock(fShared->m);
  fShared->aborted = false;
}

bool TUiHandOver::Aborted() const {
  std::lock_guard lock(fShared->m);
  return fShared->aborted;
}

bool TUiHandOver::Run(std::function<void()> fn) {
  if (Aborted()) return false;
  if (!fDispatcher) {
    fn();
    return true;
  }
  auto job = std::make_shared<TJob>();
  job->fn = std::move(fn);
  fDispatcher->Post([job, shared = fShared] {
    {
      std::lock_guard lock(shared->m);
      // Checked under the same lock the waiter uses to set Cancelled, so fn either starts before
      // the waiter gives up or never runs.
      if (job->state == TJobState::Cancelled) return;
      job->state = TJobState::Running;
    }
    try {
      job->fn();
    } catch (...) {
      job->error = std::current_exception();
    }
    job->fn = nullptr;  // free captures on the UI thread, while the caller still waits
    {
      std::lock_guard lock(shared->m);
      job->state = TJobState::Done;
    }
    shared->cv.notify_all();
  });
  std::unique_lock lock(fShared->m);
  fShared->cv.wait(lock, [&] {
    // Abort does not interrupt a job already Running: the caller keeps waiting until it is Done
    // and then gets its result or exception.
    return job->state == TJobState::Done || (job->state == TJobState::Pending && fShared->aborted);
  });
  if (job->state != TJobState::Done) {
    job->state = TJobState::Cancelled;
    return false;
  }
  if (job->error) std::rethrow_exception(job->error);
  return true;
}
