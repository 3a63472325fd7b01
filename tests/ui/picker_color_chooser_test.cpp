// The pop-up list picker and the colour chooser on a plain window (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <stdexcept>

#include "ui/settings/color_chooser.h"
#include "ui/settings/picker_rq_styled.h"

namespace {

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<QWidget>();
    form->resize(799, 567);
    button = new QToolButton(form.get());
    button->setGeometry(5, 5, 65, 65);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (int i = 0; i < 14; ++i) picker.FItems.push_back("Položka " + std::to_string(i));
    picker.FItemHeight = 48;
    picker.FMinPopupWidth = 250;
    picker.FOnSelect = [this](TPickerRQStyled*, const std::string& text) {
      chosen.push_back(text);
    };
  }
  QWidget* Overlay() const { return form->findChild<QWidget*>("overlay"); }
  void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void ClickRow(int row) {
    QListWidget* list = picker.List();
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
    Settle();
  }

  std::unique_ptr<QWidget> form;
  QToolButton* button = nullptr;
  TPickerRQStyled picker;
  std::vector<std::string> chosen;
};

TEST_F(PickerTest, SizesAndPlaceBelowTheControl) {
  picker.SelectItem(button);
  ASSERT_TRUE(picker.IsPopupOpen());
  EXPECT_EQ(picker.Popup()->height(), 386);  // 8 visible rows of 48, scrolling
  EXPECT_EQ(picker.Popup()->width(), 250);   // the minimum beats the 65-wide button
  EXPECT_EQ(picker.Popup()->pos(), button->mapToGlobal(QPoint(0, 65)));
  EXPECT_TRUE(picker.List()->verticalScrollBar()->isVisible() ||
              picker.List()->verticalScrollBar()->maximum() > 0);
  EXPECT_TRUE(picker.List()->selectedItems().isEmpty());  // nothing preselected
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_EQ(Overlay()->geometry(), form->rect());
  ClickRow(12);
  EXPECT_FALSE(picker.IsPopupOpen());
  EXPECT_EQ(chosen, std::vector<std::string>{"Položka 12"});
  EXPECT_EQ(Overlay(), nullptr);

  // Fewer rows than the limit: all of them; a wide control: its own width; the default
  // row height of 36 for an empty list.
  picker.FItems = {"a", "b", "c"};
  button->setFixedWidth(300);
  picker.SelectItem(button);
  EXPECT_EQ(picker.Popup()->height(), 3 * 48 + 2);
  EXPECT_EQ(picker.Popup()->width(), 300);
  picker.ClosePopup();
  picker.FItems.clear();
  picker.FItemHeight = 0;
  picker.SelectItem(button);
  EXPECT_EQ(picker.Popup()->height(), 2);
  picker.ClosePopup();
  Settle();
  EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(PickerTest, EscapeAndAPressOnTheOverlayCloseWithoutAChoice) {
  picker.FSelectedIndex = 3;
  picker.SelectItem(button);
  ASSERT_EQ(picker.List()->selectedItems().size(), 1);
  EXPECT_EQ(picker.List()->row(picker.List()->selectedItems()[0]), 3);
  QTest::keyClick(picker.List(), Qt::Key_Escape);
  Settle();
  EXPECT_FALSE(picker.IsPopupOpen());
  EXPECT_EQ(Overlay(), nullptr);

  picker.SelectItem(button);
  ASSERT_NE(Overlay(), nullptr);
  QTest::mouseClick(Overlay(), Qt::LeftButton, {}, QPoint(400, 400));
  Settle();
  EXPECT_FALSE(picker.IsPopupOpen());
  EXPECT_EQ(Overlay(), nullptr);

  picker.SelectItem(button);
  picker.Popup()->close();  // as a window closing all its pop-ups would
  Settle();
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(PickerTest, NameValueEntriesShowValuesAndReportNames) {
  picker.FItems = {"udp=UDP datagramy", "tcp=TCP spojení"};
  picker.FOpts = kPickerNameValue;
  picker.SelectItem(button);
  EXPECT_EQ(picker.List()->item(1)->text(), QString::fromUtf8("TCP spojení"));
  ClickRow(1);
  EXPECT_EQ(chosen, std::vector<std::string>{"tcp"});
}

TEST_F(PickerTest, MissingControlOrWindowRaises) {
  try {
    picker.SelectItem(nullptr);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "TPickerRQStyled.SelectItem: PlacementTarget (AControl) nesmí být nil");
  }
  QWidget alone;  // a window of its own, on no form
  try {
    picker.SelectItem(&alone);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "PlacementTarget je nil");
  }
  EXPECT_FALSE(picker.IsPopupOpen());
}

TEST(ColorChooser, PreviewsSwatchesOkAndCancel) {
  QWidget form;
  form.resize(799, 567);
  auto* area = new QWidget(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TColorChooserService service;
  std::vector<uint32_t> reported;
  auto onSelected = [&](QObject* sender, uint32_t c) {
    EXPECT_EQ(sender, area);
    reported.push_back(c);
  };
  service.ShowColorDialog(&form, area, onSelected, 0xFF10E060,
                          QString::fromUtf8("Barva textu položek"));
  TColorChooserDialog* dlg = service.Dialog();
  ASSERT_TRUE(dlg->isVisible());
  EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(dlg->size(), QSize(417, 544));
  EXPECT_EQ(dlg->TitleLabel()->text(), QString::fromUtf8("Barva textu položek"));
  EXPECT_EQ(dlg->OldColor(), 0xFF10E060u);
  EXPECT_EQ(dlg->NewColor(), 0xFF10E060u);
  EXPECT_EQ(dlg->OkButton()->text(), "OK");
  EXPECT_EQ(dlg->CancelButton()->text(), QString::fromUtf8("Zrušit"));
  EXPECT_NE(form.findChild<QWidget*>("overlay"), nullptr);
  QTest::mouseClick(dlg->Swatch(6), Qt::LeftButton);
  QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(dlg->isVisible());

  // The same dialog again; OK after the black swatch reports black.
  service.ShowColorDialog(&form, area, onSelected, 0xFF10E060, "");
  EXPECT_EQ(service.Dialog(), dlg);
  EXPECT_EQ(dlg->TitleLabel()->text(), "Select Color");
  EXPECT_EQ(dlg->NewColor(), 0xFF10E060u);  // the previous pick is gone
  QTest::mouseClick(dlg->Swatch(6), Qt::LeftButton);
  QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
  EXPECT_EQ(reported, std::vector<uint32_t>{0xFF000000});
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form.findChild<QWidget*>("overlay"), nullptr);

  // The panel reports what it is set to, alpha included; every swatch in order.
  service.ShowColorDialog(&form, nullptr, onSelected, 0x80FFFFFF, "x");
  EXPECT_EQ(dlg->NewColor(), 0x80FFFFFFu);
  for (int i = 0; i < 10; ++i) {
    QTest::mouseClick(dlg->Swatch(i), Qt::LeftButton);
    EXPECT_EQ(dlg->NewColor(), kChooserSwatches[i]) << i;
  }
  dlg->reject();
}

}  // namespace

namespace {

// Keys the list has no use for (Shift, a letter, F5) come back to the popup as the list's
// parent; they must end there, not go round until the stack overflows.
TEST_F(PickerTest, KeysTheListIgnoresEndWithoutEffect) {
  picker.SelectItem(button);
  ASSERT_TRUE(picker.IsPopupOpen());
  for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Q, Qt::Key_F5, Qt::Key_Control})
    QTest::keyClick(picker.Popup(), key);
  EXPECT_TRUE(picker.IsPopupOpen());
  EXPECT_TRUE(chosen.empty());
  // Keys it uses still reach it.
  QTest::keyClick(picker.Popup(), Qt::Key_Down);
  QTest::keyClick(picker.Popup(), Qt::Key_Return);
  EXPECT_FALSE(picker.IsPopupOpen());
  EXPECT_EQ(chosen.size(), 1u);
}

}  // namespace
