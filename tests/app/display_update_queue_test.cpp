#include "app/display_update_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/display_controller.h"
#include "document/tavro_display_xml.h"
#include "fake_display_view.h"
#include "fake_measurer.h"
#include "infra/ui_dispatcher.h"

namespace {

// Holds the user-interface thread until Release, so that payloads pile up in the queue.
class TUiGate {
 public:
  explicit TUiGate(TUiDispatcher& ui) {
    ui.Post([f = fOpen.get_future().share()] { f.wait(); });
  }
  ~TUiGate() { Release(); }
  void Release() {
    if (!fReleased) fOpen.set_value();
    fReleased = true;
  }

 private:
  std::promise<void> fOpen;
  bool fReleased = false;
};

TReceivedPayload Marker(const std::string& text) {
  TReceivedPayload p;
  p.PoleText = text;
  return p;
}

std::string Document(const std::string& code, int lineLen, std::vector<std::string> display,
                     std::vector<std::string> items, TTavroDisplayDataMode mode = tddmMultiLine) {
  TDisplayDocumentContent c;
  c.AccessCode = code;
  c.Mode = mode;
  c.DisplayLines = std::move(display);
  c.DisplayLineLen = lineLen;
  c.ItemLines = std::move(items);
  c.ItemLineLen = lineLen + 10;
  return MakeDisplayDocument(c);
}

struct TQueueCase {
  const char* Name;
  std::vector<std::string> Payloads;
};

// Everything a queue drain leaves behind must equal what showing each payload on its own
// leaves behind; the view is told once.
class QueuedUpdatesTable : public ::testing::TestWithParam<TQueueCase> {};

TEST_P(QueuedUpdatesTable, DrainEndsInTheStateOfShowingEachInTurn) {
  TLinearFakeMeasurer refMeasurer(20.0f, 45.0f, 40.0f), measurer(20.0f, 45.0f, 40.0f);
  TFakeDisplayView refView, view;
  TRecordingMessageBox messages;
  TDisplayController ref(refView, refMeasurer, messages);
  auto setUp = [](TDisplayController& c) {
    c.SetClock([] { return int64_t{1'000'000}; });
    c.Settings().TD_DataSecurityCode = "123-456";
    c.ShowDisplayText("BEFORE\r\nBEFORE");
    c.ShowItemsText("OLD");
  };
  setUp(ref);
  for (const auto& p : GetParam().Payloads) ref.ProcessReceivedData(p);

  TThreadUiDispatcher ui;
  auto ctl = std::make_unique<TDisplayController>(view, measurer, messages);
  setUp(*ctl);
  ctl->CreateServers(ui, "/nonexistent/tavro/security.file");
  const size_t textsBefore = view.DisplayTexts.size();
  const int fitsBefore = view.DisplayFits;
  {
    TUiGate gate(ui);
    for (const auto& p : GetParam().Payloads) {
      bool queued = false;
      ctl->Payloads()->Submit(p, false, [&](TPayloadSink::TResult r) { queued = r.Applied; });
      ASSERT_TRUE(queued);  // room in the queue: told at once
    }
  }
  ui.Drain();
  ui.RunSync([&] {
    EXPECT_EQ(ctl->DisplayText(), ref.DisplayText());
    EXPECT_EQ(ctl->ItemsText(), ref.ItemsText());
    EXPECT_EQ(view.DisplayText, refView.DisplayText);
    EXPECT_EQ(view.ItemsText, refView.ItemsText);
    EXPECT_EQ(ctl->int_charsperl_main, ref.int_charsperl_main);
    EXPECT_EQ(ctl->int_charsperl_multi, ref.int_charsperl_multi);
    EXPECT_EQ(ctl->int_linescnt_multi, ref.int_linescnt_multi);
    EXPECT_FLOAT_EQ(ctl->DisplayActualFullLineWidth, ref.DisplayActualFullLineWidth);
    EXPECT_FLOAT_EQ(ctl->ItemsActualFullLineWidth, ref.ItemsActualFullLineWidth);
    EXPECT_FLOAT_EQ(view.DisplayFontSize, refView.DisplayFontSize);
    EXPECT_FLOAT_EQ(view.ItemsFontSize, refView.ItemsFontSize);
    EXPECT_FLOAT_EQ(view.DisplayPlace.Width, refView.DisplayPlace.Width);
    EXPECT_FLOAT_EQ(view.ItemsPlace.Width, refView.ItemsPlace.Width);
    // One drain: the band's text is set once, the fonts fitted at most once.
    EXPECT_LE(view.DisplayTexts.size() - textsBefore, 1u);
    EXPECT_LE(view.DisplayFits - fitsBefore, 1);
    ctl.reset();
  });
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, QueuedUpdatesTable,
    ::testing::Values(
        TQueueCase{"PoleTexts", {"ONE\r\nTWO", "\x1B@THREE", "KLMNOP"}},
        TQueueCase{"DocumentThenPoleText",
                   {Document("123-456", 30, {"CELKEM", "10.00"}, {"A", "B"}), "LAST\r\nTEXT"}},
        TQueueCase{"PoleTextThenDocument",
                   {"FIRST\r\nTEXT", Document("123-456", 32, {"CELKEM", "20.00"}, {"C"})}},
        TQueueCase{"DocumentsChangingLengthAndBack",
                   {Document("123-456", 40, {"X", "Y"}, {"1", "2", "3"}),
                    Document("123-456", 24, {"Z", "W"}, {}, tddmDefault)}},
        TQueueCase{
            "ErrorsInBetween",
            {Document("123-456", 30, {"OK", "1"}, {"I1"}), "<tavrodisplay>\xFF</tavrodisplay>",
             Document("999-999", 30, {"BAD", "CODE"}, {"I2"}),
             Document("999-999", 30, {"BAD", "AGAIN"}, {"I3"}), "<tavrodisplay oops"}},
        TQueueCase{"ItemsOnlyDocumentKeepsTheBand",
                   {"BAND\r\nTEXT",
                    [] {
                      TDisplayDocumentContent c;
                      c.AccessCode = "123-456";
                      c.Mode = tddmMultiLine;
                      c.Options = TTavroDisplayDataOpts{tddmSkipDisplay};
                      c.ItemLines = {"ONLY", "ITEMS"};
                      c.ItemLineLen = 20;
                      return MakeDisplayDocument(c);
                    }()}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A queue of bare markers on a dispatcher thread of its own.
class DisplayUpdateQueueTest : public ::testing::Test {
 protected:
  DisplayUpdateQueueTest()
      : queue(
            ui,
            [this](TReceivedPayload& p) {
              if (p.PoleText == "THROW") throw std::runtime_error("apply failed");
              applied.push_back(p.PoleText);
            },
            [this] { flushes.push_back(applied.size()); }) {}
  ~DisplayUpdateQueueTest() override { ui.Drain(); }

  TThreadUiDispatcher ui;
  std::vector<std::string> applied;  // UI thread
  std::vector<size_t> flushes;       // applied count at each flush; UI thread
  TDisplayUpdateQueue queue;
};

TEST_F(DisplayUpdateQueueTest, PayloadsQueuedWhileTheWindowIsBusyComeInOrderWithOneFlush) {
  {
    TUiGate gate(ui);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(queue.Push(Marker(std::to_string(i)), false));
  }
  ui.Drain();
  ASSERT_EQ(applied.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(applied[i], std::to_string(i));
  EXPECT_EQ(flushes, std::vector<size_t>{50});
  // A lone payload later gets its own drain at once.
  ASSERT_TRUE(queue.Push(Marker("LONE"), true));
  EXPECT_EQ(applied.back(), "LONE");
  EXPECT_EQ(flushes.size(), 2u);
}

TEST_F(DisplayUpdateQueueTest, AWaitingProducerGetsTheApplyErrorAndTheQueueGoesOn) {
  EXPECT_THROW(queue.Push(Marker("THROW"), true), std::runtime_error);
  // Nobody waits for this one: the error is logged and the next payload still comes.
  EXPECT_TRUE(queue.Push(Marker("THROW"), false));
  EXPECT_TRUE(queue.Push(Marker("AFTER"), true));
  EXPECT_EQ(applied, std::vector<std::string>{"AFTER"});
}

TEST_F(DisplayUpdateQueueTest, AbandonReleasesWaitingAndBlockedProducersAndDropsThePending) {
  TUiGate gate(ui);
  // Fill the queue, then one producer waits for room and one for its payload to be shown.
  for (size_t i = 0; i < TDisplayUpdateQueue::kMaxQueued; ++i)
    ASSERT_TRUE(queue.Push(Marker("FILL"), false));
  auto blocked = std::async(std::launch::async, [&] { return queue.Push(Marker("X"), false); });
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  queue.Abandon();
  EXPECT_FALSE(blocked.get());
  EXPECT_FALSE(queue.Push(Marker("REFUSED"), true));  // refused until Resume
  queue.Resume();
  auto waiting = std::async(std::launch::async, [&] { return queue.Push(Marker("W"), true); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  queue.Abandon();
  EXPECT_FALSE(waiting.get());
  queue.Resume();
  gate.Release();
  ui.Drain();
  EXPECT_TRUE(applied.empty());  // everything queued before Abandon was dropped
  EXPECT_TRUE(queue.Push(Marker("NEXT"), true));
  EXPECT_EQ(applied, std::vector<std::string>{"NEXT"});
}

TEST(DisplayUpdateQueueLifetime, ADrainPostedBeforeTheQueueWentDoesNothing) {
  TThreadUiDispatcher ui;
  int applied = 0;
  {
    TUiGate gate(ui);
    auto queue = std::make_unique<TDisplayUpdateQueue>(
        ui, [&](TReceivedPayload&) { ++applied; }, [] {});
    ASSERT_TRUE(queue->Push(Marker("A"), false));
    queue.reset();  // on this thread while the UI thread is held; the drain is still posted
  }
  ui.Drain();
  EXPECT_EQ(applied, 0);
}

}  // namespace

namespace {

// Jobs run on the UI thread in turn with the payloads; their `done` follows, and a job
// handed in while the servers stop is dropped with ran=false.
TEST(DisplayUpdateQueueJobs, RunInTurnWithPayloadsAndAreDroppedWhenAbandoned) {
  TThreadUiDispatcher ui;
  std::vector<std::string> order;
  int flushes = 0;
  TDisplayUpdateQueue queue(
      ui, [&](TReceivedPayload& p) { order.push_back(p.PoleText); }, [&] { ++flushes; });
  std::promise<bool> ran;
  {
    TUiGate gate(ui);
    ASSERT_TRUE(queue.Push(Marker("A"), false));
    queue.SubmitJob([&] { order.push_back(ui.IsUiThread() ? "job on ui" : "job elsewhere"); },
                    [&](bool r) { ran.set_value(r); });
    ASSERT_TRUE(queue.Push(Marker("B"), false));
  }
  EXPECT_TRUE(ran.get_future().get());
  ui.Drain();
  EXPECT_EQ(order, (std::vector<std::string>{"A", "job on ui", "B"}));
  EXPECT_EQ(flushes, 1);

  // A batch of jobs alone paints nothing.
  std::promise<bool> alone;
  queue.SubmitJob([] {}, [&](bool r) { alone.set_value(r); });
  EXPECT_TRUE(alone.get_future().get());
  ui.Drain();
  EXPECT_EQ(flushes, 1);

  queue.Abandon();
  std::promise<bool> dropped;
  queue.SubmitJob([&] { order.push_back("never"); }, [&](bool r) { dropped.set_value(r); });
  EXPECT_FALSE(dropped.get_future().get());
  ui.Drain();
  EXPECT_EQ(order.size(), 3u);
}

}  // namespace
