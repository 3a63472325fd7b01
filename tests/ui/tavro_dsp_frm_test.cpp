/*
 * Drives the customer display window through its public hooks. A fixture builds the window with a
 * recording message box, a settable clock and a free discovery port. Each test then feeds it pole
 * text, display documents, timer ticks, mouse presses, resizes or a real UDP datagram, and reads
 * back labels, fonts and controller state. Timer behaviour is tested by moving the fixture's clock
 * and calling the tick handler directly, so no test waits for the one-second timer. The last two
 * tests check the text measurer's font fitting and the UI dispatcher on their own.
 */
#include "ui/window/tavro_dsp_frm.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <boost/asio.hpp>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/display_servers.h"
#include "common/test_support.h"
#include "document/tavro_display_xml.h"
#include "ui/qt_text_measurer.h"
#include "ui/qt_ui_dispatcher.h"

namespace {

using testsupport::FreeUdpPort;

// Fixture whose Create must run before any test touches frm; messages collects what the window
// would put in message boxes, and now is the time the window's clock reads.
class TavroDspFrmTest : public ::testing::Test {
 protected:
  // Passing true for startServers starts the servers, which the UDP and start-failure tests need.
  // The discovery port is always replaced by a free one, so a caller's value is ignored. An ASSERT
  // inside this helper only leaves the helper, so a test goes on even if the window never
  // appeared.
  void Create(TDisplaySettings settings = {}, bool startServers = false) {
    TTavroDspFrmOptions o;
    o.DelayedServerStart = startServers;
    o.MessageBox = &messages;
    // The clock reads the fixture's member, so a test moves time by changing now between ticks.
    o.Clock = [this] { return now; };
    settings.DiscoveryPort = FreeUdpPort();
    frm = std::make_unique<TTavroDspFrm>(settings, o);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  TRecordingMessageBox messages;
  // Starting time; tests only add to it, so the elapsed time is what they control, e.g. 5'000'000
  // + 5000 + 1000 in the corner-button test.
  int64_t now = 5'000'000;
  std::unique_ptr<TTavroDspFrm> frm;
};

TEST_F(TavroDspFrmTest, WindowAfterCreation) {
  Create();
  EXPECT_EQ(frm->windowTitle(), QString::fromUtf8("Tavro displej zákazníka"));
  EXPECT_EQ(frm->width(), 799);
  EXPECT_EQ(frm->height(), 567);
  EXPECT_EQ(frm->DisplayLabelText(), QString::fromUtf8("TAVRO DISPLEJ\nČEKÁM NA DATA"));
  // The controller keeps the startup text with CR LF line breaks, while the label shows a single
  // newline for each break.
  EXPECT_EQ(frm->Controller().RT_StartupText, "TAVRO DISPLEJ\r\nČEKÁM NA DATA");
  EXPECT_EQ(frm->ItemsLabelText(), "");
  EXPECT_FALSE(frm->CornerButtonsShown());
  EXPECT_FALSE(frm->MediaView()->isVisible());
  EXPECT_TRUE(frm->Timer()->isActive());
  EXPECT_EQ(frm->Timer()->interval(), 1000);
  // With a margin of 12 on each side, the 129-pixel band leaves a box 105 pixels high, the same
  // height the measurer test fits to.
  EXPECT_EQ(frm->DisplayBand()->height(), 129);
  // The band box keeps a margin of 12.
  EXPECT_EQ(frm->DisplayBox()->geometry(), frm->DisplayBand()->rect().adjusted(12, 12, -12, -12));
  EXPECT_EQ(frm->DisplayLabel()->font().family(), "Courier New");
}

// One pole-text case: the raw bytes received and the label text expected, with the two lines
// joined by a newline.
struct TShownCase {
  const char* Name;
  std::string Payload;
  const char* Shown;
};

// A case prints as its name, which keeps test listings readable.
[[maybe_unused]] void PrintTo(const TShownCase& c, std::ostream* os) {
  *os << c.Name;
}

class PoleTextOnWindow : public TavroDspFrmTest,
                         public ::testing::WithParamInterface<TShownCase> {};

// Feeds the payload through ProcessReceivedData with no server involved and compares the label.
TEST_P(PoleTextOnWindow, ShowsTwoLines) {
  Create();
  frm->ProcessReceivedData(GetParam().Payload);
  EXPECT_EQ(frm->DisplayLabelText(), QString::fromUtf8(GetParam().Shown));
}

// Worked cases: "HELLO WORLD    TOTAL 12.50" is 26 characters and breaks after 24, leaving "50"
// below. Text with no control bytes is halved: 6 characters give 3 and 3, and 5 give 2 and 3. Only
// the first two CR LF lines are kept, the tab in VtTab does not appear, and an empty payload still
// yields two empty lines.
INSTANTIATE_TEST_SUITE_P(
    Examples, PoleTextOnWindow,
    ::testing::Values(TShownCase{"Esc", "\x1B@HELLO WORLD    TOTAL 12.50",
                                 "HELLO WORLD    TOTAL 12.\n50"},
                      TShownCase{"EscCrLf", "\x1B@AAA\x1B@LINE1\r\nLINE2\r\nLINE3", "LINE1\nLINE2"},
                      TShownCase{"Vt",
                                 "\x0B"
                                 "FIRST\x0BSECOND",
                                 "FIRST\nSECOND"},
                      TShownCase{"VtTab",
                                 "X\x0B"
                                 "A\tB",
                                 "AB\n"},
                      TShownCase{"Eot", "\x04wxyzABCDEFGHIJKLMNOPQRSTUVWX123456",
                                 "ABCDEFGHIJKLMNOPQRSTUVWX\n123456"},
                      TShownCase{"HalvesEven", "KLMNOP", "KLM\nNOP"},
                      TShownCase{"HalvesOdd", "KLMNO", "KL\nMNO"}, TShownCase{"Empty", "", "\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The security code set in the settings must match the document's access code. A document with
// another code replaces the display text with the error text instead of its lines.
TEST_F(TavroDspFrmTest, DocumentShowsDisplayAndItemLines) {
  TDisplaySettings s;
  s.TD_DataSecurityCode = "123-456";
  Create(s);
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = tddmMultiLine;
  c.DisplayLines = {"CELKEM", "99.90"};
  c.ItemLines = {"Rohlík 2x 3.00", "Mléko 1x 24.90"};
  c.ItemLineLen = 30;
  frm->ProcessReceivedData(MakeDisplayDocument(c));
  EXPECT_EQ(frm->DisplayLabelText(), "CELKEM\n99.90");
  EXPECT_EQ(frm->ItemsLabelText(), QString::fromUtf8("Rohlík 2x 3.00\nMléko 1x 24.90"));
  c.AccessCode = "999-999";
  frm->ProcessReceivedData(MakeDisplayDocument(c));
  EXPECT_EQ(frm->DisplayLabelText(), QString::fromUtf8("Chybný bezp. kód"));
}

// The clock is moved and the tick handler called directly. At 5000 after showing, the buttons
// still stay; at 6000 they are hidden, so the limit lies in between.
TEST_F(TavroDspFrmTest, CornerButtonsHideAfterFiveToSixSeconds) {
  Create();
  frm->ShowCornerButtons();
  EXPECT_TRUE(frm->CornerButtonsShown());
  now += 5000;
  frm->tmr1Timer();
  EXPECT_TRUE(frm->CornerButtonsShown());
  now += 1000;
  frm->tmr1Timer();
  EXPECT_FALSE(frm->CornerButtonsShown());
}

TEST_F(TavroDspFrmTest, PressWhereAButtonLiesShowsTheCornerButtons) {
  Create();
  // A press on the items area at local (10, 10): inside the settings button's rectangle
  // (5, 5, 65, 65) in window coordinates, though the area starts below the band.
  QWidget* items = frm->ItemsLabel()->parentWidget()->parentWidget();
  QTest::mousePress(items, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(frm->CornerButtonsShown());
}

// Traces the media trigger: it is unset until the first tick and true while no item text is shown.
// It is false with items and with the settings page open, where a later tick leaves it false.
TEST_F(TavroDspFrmTest, MediaTriggerSwitchesWithTheItems) {
  Create();
  EXPECT_EQ(frm->Controller().RT_LastMediaShowTrigger, tsNotSet);
  frm->tmr1Timer();
  EXPECT_EQ(frm->Controller().RT_LastMediaShowTrigger, tsTrue);
  frm->Controller().ShowItemsText("POLOZKA 1");
  frm->tmr1Timer();
  EXPECT_EQ(frm->Controller().RT_LastMediaShowTrigger, tsFalse);
  EXPECT_FALSE(frm->MediaView()->isVisible());
  frm->Controller().ShowItemsText("");
  frm->tmr1Timer();
  EXPECT_EQ(frm->Controller().RT_LastMediaShowTrigger, tsTrue);
  frm->OpenSettingsPage();
  EXPECT_EQ(frm->Controller().RT_LastMediaShowTrigger, tsFalse);
  frm->tmr1Timer();  // settings page: stays hidden
  EXPECT_EQ(frm->Controller().RT_LastMediaShowTrigger, tsFalse);
}

// Resizing and a taller band must make the fonts refit; processEvents lets the resize handling run
// before the sizes are read.
TEST_F(TavroDspFrmTest, FontsRefitOnResize) {
  Create();
  int display = frm->DisplayFontPixelSize();
  int items = frm->ItemsFontPixelSize();
  EXPECT_GT(display, 1);
  frm->resize(1600, 900);
  QApplication::processEvents();
  EXPECT_GT(frm->ItemsFontPixelSize(), items);
  // The band keeps its height: a wider band is limited by the height, not larger.
  EXPECT_GE(frm->DisplayFontPixelSize(), display);
  frm->SetDisplayHeight(250);
  QApplication::processEvents();
  EXPECT_GT(frm->DisplayFontPixelSize(), display);
  // A full line is centred and fits the box.
  QLabel* label = frm->DisplayLabel();
  QWidget* box = frm->DisplayBox();
  // Worked example for the centring checks: a box 775 wide and a full line of 700 put the label at
  // x 37.5 with a width of 710.
  float full = frm->Controller().DisplayActualFullLineWidth;
  EXPECT_LE(full, box->width() - 4);
  EXPECT_NEAR(label->x(), (box->width() - full) / 2, 1.0);
  EXPECT_NEAR(label->width(), full + 10, 1.0);
}

// A document with 48-character display lines needs a smaller font than a 24-character line. The
// next pole text returns to 24 characters and so to the first size.
TEST_F(TavroDspFrmTest, FontsRefitOnADocumentsLineLength) {
  TDisplaySettings s;
  s.TD_DataSecurityCode = "123-456";
  Create(s);
  int display = frm->DisplayFontPixelSize();
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.DisplayLines = {"A", "B"};
  c.DisplayLineLen = 48;
  frm->ProcessReceivedData(MakeDisplayDocument(c));
  EXPECT_LT(frm->DisplayFontPixelSize(), display);
  frm->ProcessReceivedData("KLMNOP");  // pole text: 24 again
  EXPECT_EQ(frm->DisplayFontPixelSize(), display);
}

// Starts the servers, waits up to 2 s for the UDP server, then sends a real datagram over
// loopback. The label only changes once the window has handled it, hence the second wait.
TEST_F(TavroDspFrmTest, UdpDatagramReachesTheWindow) {
  TDisplaySettings s;
  s.TD_ServerPort = FreeUdpPort();
  Create(s, true);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return frm->Controller().Servers() && frm->Controller().Servers()->UdpActive(); },
      2000));
  boost::asio::io_context ioc;
  boost::asio::ip::udp::socket sock(ioc, boost::asio::ip::udp::v4());
  sock.send_to(
      boost::asio::buffer(std::string("ONE\r\nTWO")),
      boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), s.TD_ServerPort));
  EXPECT_TRUE(QTest::qWaitFor([&] { return frm->DisplayLabelText() == "ONE\nTWO"; }, 2000));
  EXPECT_TRUE(messages.Messages.empty());
}

// Port 0 makes the start fail: the window reports it through the message box, keeps the startup
// text and stays visible.
TEST_F(TavroDspFrmTest, StartFailureIsReportedAndTheWindowKeepsRunning) {
  TDisplaySettings s;
  s.TD_ServerPort = 0;
  Create(s, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.Messages.empty(); }, 2000));
  EXPECT_EQ(messages.Messages[0], "Nelze aktivovat server na portu 0");
  EXPECT_EQ(frm->DisplayLabelText(), QString::fromUtf8("TAVRO DISPLEJ\nČEKÁM NA DATA"));
  EXPECT_TRUE(frm->isVisible());
}

// Closing the settings page brings back the startup text over the earlier data, and leaves the UDP
// server running with no error reported.
TEST_F(TavroDspFrmTest, LeavingTheSettingsPageRestartsTheServer) {
  TDisplaySettings s;
  s.TD_ServerPort = FreeUdpPort();
  Create(s);
  frm->ProcessReceivedData("KLMNOP");
  frm->OpenSettingsPage();
  EXPECT_TRUE(frm->SettingsPageActive());
  frm->CloseSettingsPage();
  EXPECT_FALSE(frm->SettingsPageActive());
  EXPECT_EQ(frm->DisplayLabelText(), QString::fromUtf8("TAVRO DISPLEJ\nČEKÁM NA DATA"));
  EXPECT_TRUE(frm->Controller().Servers()->UdpActive());
  EXPECT_TRUE(messages.Messages.empty());
}

// Fits at three widths. Fitting again from the fitted size must land within 1 of it. The result
// must leave 4 pixels spare both for a 24-character line across the width and for two lines of
// "Ag" down the 105-pixel height.
TEST(QtTextMeasurer, FittedBandTextFitsItsBox) {
  TQtTextMeasurer m;
  TFontSpec font{"Courier New", 48};
  for (float w : {200.0f, 775.0f, 1500.0f}) {
    font.Size = FitFontSize(m, 24, 2, 2, font, 105, w);
    float again = FitFontSize(m, 24, 2, 2, font, 105, w);
    EXPECT_NEAR(again, font.Size, 1.0f) << w;
    EXPECT_LE(FullLineWidth(m, font, 24), w - 4) << w;
    EXPECT_LE(2 * m.MeasureText(font, "Ag").Height, 105 - 4) << w;
  }
}

// Jobs posted from any thread run on the UI thread in order; one that throws is logged and
// the next still runs.
TEST(QtUiDispatcher, PostedJobsRunOnTheUiThreadInOrderPastAnError) {
  // The vector and the flag are written only inside posted jobs. The worker is joined before the
  // wait, so all three posts have been made, and qWaitFor processes events so that the jobs run.
  TQtUiDispatcher d;
  QThread* ui = QThread::currentThread();
  std::vector<int> order;
  bool allOnUi = true;
  std::thread worker([&] {
    d.Post([&] {
      allOnUi = allOnUi && QThread::currentThread() == ui;
      order.push_back(1);
    });
    d.Post([] { throw std::runtime_error("x"); });
    d.Post([&] {
      allOnUi = allOnUi && QThread::currentThread() == ui;
      order.push_back(2);
    });
  });
  worker.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 2000));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(allOnUi);
}

}  // namespace
