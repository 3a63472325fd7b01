// Ending the display from its screen asks first; signals and the session end it at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <memory>

#include "common/test_support.h"
#include "ui/settings/settings_page.h"
#include "ui/window/signal_close.h"
#include "ui/window/tavro_dsp_frm.h"
#include "ui/window/unattended_timeout.h"

namespace {

using testsupport::FreeUdpPort;

// Each test gets a freshly shown display window, with questions recorded in messages and discovery
// on a free UDP port. The unattended timeout is cut to 400 ms, so an unanswered question goes away
// quickly.
class CloseQuestionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TUnattendedTimeout::SetUnattendedMs(400);
    TTavroDspFrmOptions o;
    o.DelayedServerStart = false;
    o.MessageBox = &messages;
    TDisplaySettings settings;
    settings.DiscoveryPort = FreeUdpPort();
    frm = std::make_unique<TTavroDspFrm>(settings, o);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  void TearDown() override {
    frm.reset();
    // Put back only after the window has been destroyed.
    TUnattendedTimeout::SetUnattendedMs(0);
  }
  QMessageBox* Question() { return frm->SettingsPage()->Question().OpenBox(); }
  void TapClose() {
    // The corner buttons are shown first, so the close button can take the click.
    frm->ShowCornerButtons();
    QTest::mouseClick(frm->CloseButton(), Qt::LeftButton);
  }

  TRecordingMessageBox messages;
  std::unique_ptr<TTavroDspFrm> frm;
};

TEST_F(CloseQuestionTest, CloseButtonAsksAndOnlyYesEndsTheDisplay) {
  struct Case {
    const char* answer;
    std::function<void(QMessageBox*)> give;
    bool closes;
  } cases[] = {
      {"Enter (No preselected)", [](QMessageBox* q) { QTest::keyClick(q, Qt::Key_Return); }, false},
      {"Ne", [](QMessageBox* q) { QTest::mouseClick(q->button(QMessageBox::No), Qt::LeftButton); },
       false},
      {"Escape", [](QMessageBox* q) { QTest::keyClick(q, Qt::Key_Escape); }, false},
      {"nobody answers", [](QMessageBox*) { QTest::qWait(800); }, false},
      {"Ano",
       [](QMessageBox* q) { QTest::mouseClick(q->button(QMessageBox::Yes), Qt::LeftButton); },
       true},
  };
  // All cases share one window, so the only closing answer, Ano, has to stay last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    TapClose();
    QMessageBox* q = Question();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text(), QString::fromUtf8("Ukončit displej?"));
    EXPECT_EQ(q->defaultButton(), q->button(QMessageBox::No));
    EXPECT_TRUE(frm->isVisible());  // nothing ends before the answer
    c.give(q);
    // Every answer removes the question, including 800 ms of silence against the 400 ms timeout.
    // The short wait then gives a close time to take effect before visibility is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Question() == nullptr; }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(!frm->isVisible(), c.closes);
  }
}

TEST_F(CloseQuestionTest, SignalClosesAtOnceAlsoWithTheQuestionOpen) {
  TSignalClose signalClose(frm.get());
  ASSERT_TRUE(signalClose.Installed());
  TapClose();
  ASSERT_NE(Question(), nullptr);
  // SIGHUP goes to this process. The window must close within 3 s with no answer given, and the
  // open question goes with it.
  ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->isVisible(); }, 3000));
  EXPECT_EQ(Question(), nullptr);
}

}  // namespace
