/*
 * Tests handing jobs from other threads to a UI thread. Run blocks until the job has run on the
 * dispatcher's thread and rethrows the job's exception. Abort releases a blocked caller with false
 * and makes Run refuse until Reset is called. Without a dispatcher, the job runs in the calling
 * thread.
 */
#include "infra/ui_hand_over.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

TEST(UiHandOver, RunsOnTheUiThreadAndPassesErrorsBack) {
  TThreadUiDispatcher ui;
  TUiHandOver handOver(&ui);
  bool onUi = false;
  EXPECT_TRUE(handOver.Run([&] { onUi = ui.IsUiThread(); }));
  EXPECT_TRUE(onUi);
  EXPECT_THROW(handOver.Run([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(UiHandOver, AbortReleasesAWaiterWhoseJobHasNotStartedAndTheJobNeverRuns) {
  TThreadUiDispatcher ui;
  TUiHandOver handOver(&ui);
  std::promise<void> open;
  // This posted job waits on the promise and keeps the UI thread busy, so any job queued by Run
  // stays behind it until set_value is called.
  ui.Post([f = open.get_future().share()] { f.wait(); });  // the UI thread is busy
  std::atomic<bool> ran{false};
  auto waiter = std::async(std::launch::async, [&] { return handOver.Run([&] { ran = true; }); });
  // The timeout only shows that Run is still blocked before Abort is called.
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  handOver.Abort();
  EXPECT_FALSE(waiter.get());                       // released while the UI thread is still busy
  EXPECT_FALSE(handOver.Run([&] { ran = true; }));  // refused until Reset
  open.set_value();
  ui.Drain();
  EXPECT_FALSE(ran);
  handOver.Reset();
  EXPECT_TRUE(handOver.Run([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(UiHandOver, AJobMayOutliveItsHandOver) {
  TThreadUiDispatcher ui;
  std::promise<void> open;
  ui.Post([f = open.get_future().share()] { f.wait(); });
  {
    // The hand-over is destroyed at the closing brace while its aborted job still waits in the UI
    // queue behind the blocked one.
    TUiHandOver handOver(&ui);
    auto waiter = std::async(std::launch::async, [&] { return handOver.Run([] {}); });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    handOver.Abort();
    EXPECT_FALSE(waiter.get());
  }
  open.set_value();
  ui.Drain();  // the abandoned job runs after the hand-over is gone and does nothing
}

TEST(UiHandOver, WithoutDispatcherRunsInTheCallingThread) {
  TUiHandOver handOver(nullptr);
  std::thread::id ranOn;
  EXPECT_TRUE(handOver.Run([&] { ranOn = std::this_thread::get_id(); }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
