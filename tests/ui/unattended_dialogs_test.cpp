// Questions, message boxes, the picker and the colour chooser on a customer's screen: each
// ends with its safe answer when nobody answers, speaks Czech, and is made for a finger.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

#include "ui/qt_message_box.h"
#include "ui/qt_question.h"
#include "ui/settings/color_chooser.h"
#include "ui/settings/picker_rq_styled.h"
#include "ui/touch_box.h"
#include "ui/window/unattended_timeout.h"

namespace {

// Short time-out for these tests, in milliseconds: four Shift presses kShortMs / 2 = 150 ms apart
// span 600 ms. That outlasts the time-out, so a dialog stays open through them only if each press
// restarts its timer. Each close is awaited for at most kShortMs * 10 = 3000 ms.
constexpr int kShortMs = 300;

// The fixture is a plain parent window with one tool button. The button is the anchor for the
// picker and the colour chooser, and the window's centre is where message boxes must appear.
class UnattendedDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before any dialog is built so that each dialog starts with this time-out. TearDown puts
    // it back to 0 so it does not carry into later tests.
    TUnattendedTimeout::SetUnattendedMs(kShortMs);
    form = std::make_unique<QWidget>();
    // The centring check further down compares a box's frame centre with this window's frame
    // centre, so the window needs a fixed size and place.
    form->setGeometry(100, 80, 799, 567);
    button = new QToolButton(form.get());
    button->setGeometry(5, 5, 65, 65);
    form->show();
    // Placement and centring need a window that is really shown; the ASSERT ends the test if it
    // never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    TUnattendedTimeout::SetUnattendedMs(0);
    // Runs events still queued by the last dialog before the fixture's form is destroyed.
    QApplication::processEvents();
  }
  // Searches the form's descendants for boxes named "messageBox" and returns the first visible
  // one, so a hidden box from an earlier case is not taken. Returns nullptr when none is showing.
  QMessageBox* OpenMessageBox() const {
    for (auto* box : form->findChildren<QMessageBox*>("messageBox"))
      if (box->isVisible()) return box;
    return nullptr;
  }
  // Button text as the user sees it, with the '&' mnemonic markers removed, so "&Ano" compares
  // equal to "Ano". A null button gives an empty string, so a missing button fails the comparison
  // instead of crashing.
  static QString Shown(QAbstractButton* b) { return b ? b->text().remove('&') : QString(); }

  std::unique_ptr<QWidget> form;
  QToolButton* button = nullptr;
};

// Five cases run in order against shared state. answer is reset for each case, but picked and
// colours accumulate, so both must stay empty through every case.
TEST_F(UnattendedDialogsTest, EachEndsWithItsSafeAnswerWhenNobodyAnswers) {
  TQtQuestion question(form.get());
  TQtMessageBox messages(form.get());
  TPickerRQStyled picker;
  TColorChooserService chooser;
  std::optional<bool> answer;
  std::vector<std::string> picked;
  std::vector<uint32_t> colours;
  // Two entries give the picker something to choose. FOnSelect records any choice, and the picker
  // case requires that none is made.
  picker.FItems = {"a", "b"};
  picker.FOnSelect = [&](TPickerRQStyled*, const std::string& t) { picked.push_back(t); };

  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<bool()> isOpen;
    std::function<void()> checkSafeAnswer;
  } cases[] = {
      {"save question, Yes preselected",
       [&] { question.AskYesNo("Uložit?", [&](bool yes) { answer = yes; }); },
       [&] { return question.OpenBox() != nullptr; }, [&] { EXPECT_EQ(answer, false); }},
      {"close question, No preselected",
       [&] {
         // The third argument false makes No the default button, as the next test checks. The safe
         // answer expected is false in both question cases, whichever button is preselected.
         question.Ask(
             "Ukončit displej?", [&](bool yes) { answer = yes; }, false);
       },
       [&] { return question.OpenBox() != nullptr; }, [&] { EXPECT_EQ(answer, false); }},
      {"error box", [&] { messages.ShowErrorMessage("Chyba"); },
       [&] { return OpenMessageBox() != nullptr; }, [] {}},
      {"picker", [&] { picker.SelectItem(button); }, [&] { return picker.IsPopupOpen(); },
       [&] { EXPECT_TRUE(picked.empty()); }},
      {"colour chooser",
       [&] {
         // Any colour the callback delivers lands in colours, which the case's check requires to
         // stay empty.
         chooser.ShowColorDialog(
             form.get(), button, [&](QObject*, uint32_t c) { colours.push_back(c); }, 0xFF000000,
             "Barva");
       },
       [&] { return chooser.Dialog() && chooser.Dialog()->isVisible(); },
       [&] { EXPECT_TRUE(colours.empty()); }},
  };
  for (const auto& c : cases) {
    // Labels any failure inside the loop with the case's name.
    SCOPED_TRACE(c.what);
    // Without this reset, the false left by the first question could satisfy the second question's
    // check.
    answer.reset();
    c.open();
    // If a case fails to open, the waits below would test nothing, so the whole test stops.
    ASSERT_TRUE(c.isOpen());
    // Input on it starts the time again: still open after more than the time-out.
    QWidget* target = QApplication::activePopupWidget()   ? QApplication::activePopupWidget()
                      : QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                          : nullptr;
    // A popup (the picker) is preferred over a modal widget. When neither is active, only the
    // closing by time-out is checked.
    if (target) {
      for (int i = 0; i < 4; ++i) {
        QTest::qWait(kShortMs / 2);
        QTest::keyClick(target, Qt::Key_Shift);  // input that answers nothing
      }
      EXPECT_TRUE(c.isOpen()) << "input did not keep it open";
    }
    // Now no input comes, so the time-out alone must close it within 3000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c.isOpen(); }, kShortMs * 10));
    // Checked after the close, so the callback has already had its chance to deliver an answer.
    // The error box has nothing to check.
    c.checkSafeAnswer();
    // The window is usable again: no overlay is left on it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletions were flushed just before this, so a widget named "overlay" still present
    // here was never scheduled for deletion.
    EXPECT_EQ(form->findChild<QWidget*>("overlay"), nullptr);
  }
}

TEST_F(UnattendedDialogsTest, QuestionsAndBoxesSpeakCzechWithFingerSizedButtons) {
  // A minute-long time-out keeps both boxes open while their texts, sizes and positions are read.
  TUnattendedTimeout::SetUnattendedMs(60000);
  TQtQuestion question(form.get());
  // A null callback, because nobody answers here; false makes No the default button.
  question.Ask("Ukončit displej?", nullptr, false);
  QMessageBox* q = question.OpenBox();
  ASSERT_NE(q, nullptr);
  // Gives the box 50 ms to be laid out and placed before its geometry is measured.
  QTest::qWait(50);  // laid out and placed
  EXPECT_EQ(Shown(q->button(QMessageBox::Yes)), QString::fromUtf8("Ano"));
  EXPECT_EQ(Shown(q->button(QMessageBox::No)), QString::fromUtf8("Ne"));
  EXPECT_EQ(q->defaultButton(), q->button(QMessageBox::No));

  TQtMessageBox messages(form.get());
  messages.ShowErrorMessage("Chyba");
  QMessageBox* box = OpenMessageBox();
  ASSERT_NE(box, nullptr);
  QTest::qWait(50);
  EXPECT_EQ(Shown(box->button(QMessageBox::Ok)), "OK");

  // Both boxes get the same checks: each button is at least kTouchButtonHeight by
  // kTouchButtonWidth, and button and label fonts are at least 18 px.
  for (QMessageBox* b : {q, box}) {
    SCOPED_TRACE(b->text().toStdString());
    for (QAbstractButton* button : b->buttons()) {
      EXPECT_GE(button->height(), kTouchButtonHeight);
      EXPECT_GE(button->width(), kTouchButtonWidth);
      EXPECT_GE(QFontInfo(button->font()).pixelSize(), 18);
    }
    // Qt gives the message box's text label the object name "qt_msgbox_label".
    auto* label = b->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_GE(QFontInfo(label->font()).pixelSize(), 18);
    // Over the middle of the display window, not at a corner of the screen.
    QPoint offset = b->frameGeometry().center() - form->frameGeometry().center();
    // Manhattan distance of the two centres: an offset of (3, 1) gives 4 and passes; (3, 2) gives
    // 5 and fails.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
  }
  // Both boxes are closed before the plain box below is built.
  question.CloseOpen();
  box->reject();

  // The standard buttons of any other dialog are Czech too (Qt's own translations).
  QMessageBox plain(QMessageBox::Question, "", "",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(Shown(plain.button(QMessageBox::Cancel)), QString::fromUtf8("Zrušit"));
}

TEST_F(UnattendedDialogsTest, PickerShowsLongEntriesInFullAndOpensAtTheTopEachTime) {
  TPickerRQStyled picker;
  // Rows are 48 px high and the popup is at least 250 px wide.
  picker.FItemHeight = 48;
  picker.FMinPopupWidth = 250;
  // The two glow-colour entries differ only at their end.
  picker.FItems = {"Barva podsvícení textu displeje", "Barva podsvícení textu položek"};
  // Twelve more entries give 14 rows, enough for the list to scroll; the ASSERT_GT below depends
  // on that.
  for (int i = 0; i < 12; ++i) picker.FItems.push_back("Položka " + std::to_string(i));
  picker.SelectItem(button);
  ASSERT_TRUE(picker.IsPopupOpen());
  QListWidget* list = picker.List();
  for (int i = 0; i < 2; ++i) {
    QListWidgetItem* item = list->item(i);
    // Each long entry must fit the viewport less an 8 px margin on each side, so neither is cut
    // off where the two differ.
    EXPECT_LE(list->fontMetrics().horizontalAdvance(item->text()),
              list->viewport()->width() - 2 * 8)
        << item->text().toStdString();
  }
  // Widening the popup for long entries must not take it beyond the window.
  EXPECT_LE(picker.Popup()->width(), form->width());
  // Scrolled to the end, closed, opened again: at the first entry.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  // Without a scrollable list, a value of 0 after reopening would prove nothing.
  ASSERT_GT(list->verticalScrollBar()->value(), 0);
  picker.ClosePopup();
  picker.SelectItem(button);
  // Reopening with the same anchor must scroll back to the first entry.
  EXPECT_EQ(list->verticalScrollBar()->value(), 0);
  picker.ClosePopup();
}

TEST_F(UnattendedDialogsTest, ColourChooserNamesItsPresetsInCzech) {
  TColorChooserService chooser;
  // A null callback, because the dialog is only inspected and then rejected.
  chooser.ShowColorDialog(form.get(), button, nullptr, 0xFF000000, "Barva");
  auto* presets = chooser.Dialog()->findChild<QLabel*>("presetsLabel");
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(presets->text(), QString::fromUtf8("Předvolby"));
  // The label must be wide enough for its whole text, so the word is not clipped.
  EXPECT_GE(presets->width(), presets->fontMetrics().horizontalAdvance(presets->text()));
  chooser.Dialog()->reject();
}

}  // namespace
