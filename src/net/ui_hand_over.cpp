/*
 * Runs a function on the dispatcher's thread and blocks the caller until it finishes, rethrowing
 * any exception it threw. Once aborted, Run refuses new jobs and gives up on jobs not yet started;
 * a job already running is always waited for. Without a dispatcher the function runs in place.
 */
#include "net/ui_hand_over.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {
enum class TJobState { Pending, Running, Done, Cancelled };

struct TJob {
  std::mutex m;
  std::condition_variable cv;
  TJobState state = TJobState::Pending;
  std::exception_ptr error;
  std::function<void()> fn;
};
}  // namespace

bool TUiHandOver::Run(std::function<void()> fn) {
  if (fAborted) return false;
  if (!fDispatcher) {
    fn();
    return true;
  }
  // Shared, so the posted closure and the waiter both keep the job alive even after Run returns on
  // cancellation.
  auto job = std::make_shared<TJob>();
  job->fn = std::move(fn);
  fDispatcher->Post([job] {
    {
      std::lock_guard lock(job->m);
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
      std::lock_guard lock(job->m);
      job->state = TJobState::Done;
    }
    job->cv.notify_all();
  });
  std::unique_lock lock(job->m);
  for (;;) {
    if (job->state == TJobState::Done) break;
    // Only a pending job is cancelled; the posted closure then sees Cancelled and skips it.
    if (job->state == TJobState::Pending && fAborted) {
      job->state = TJobState::Cancelled;
      return false;
    }
    // Short steps so that Abort is noticed without a notification of its own.
    job->cv.wait_for(lock, std::chrono::milliseconds(20));
  }
  if (job->error) std::rethrow_exception(job->error);
  return true;
}
