// The settings page in the real window (offscreen): the save flow with its question, the
// access-code field, design mode with its menu and presets, the unattended return and the
// connection rows.
#include "ui/settings/settings_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGestureEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/display_servers.h"
#include "app/media/media_page.h"
#include "app/settings/color_presets.h"
#include "app/settings/connection_info.h"
#include "common/test_support.h"
#include "infra/secure/secured_text.h"
#include "net/tls/security_file.h"
#include "net/tls/tls_selfsigned.h"
#include "ui/settings/color_chooser.h"
#include "ui/settings/design_menu.h"
#include "ui/settings/picker_rq_styled.h"
#include "ui/settings/toggle_switch.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FreeTcpPort;
using testsupport::FreeUdpPort;
using testsupport::IniValue;
using testsupport::RunCommand;

class SettingsPageTest : public ::testing::Test {
 protected:
  // Only the two paths are set here. dir is already filled in because members are initialised in
  // declaration order, and tmp is declared before dir.
  void SetUp() override {
    file = dir / "TavroDisplay.ini";
    securityFile = dir / "qpxwsbnc_qcsfcw.wrx";
  }
  // Destroys the window at the end of each test, while the message recorder and the temporary
  // files it was given still exist.
  void TearDown() override { frm.reset(); }
  // Binary mode, so the "\r\n" line ends in the test texts reach the file byte for byte.
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  // Returns the whole file as raw bytes, so a test can compare it with an earlier copy and see
  // whether anything was rewritten.
  std::string Read() const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // realBoxes: error messages in real (non-blocking, offscreen) message boxes.
  void Create(int unattendedMs = 0, bool realBoxes = false) {
    // The server starts while the window is built (DelayedServerStart is false). Errors go to the
    // recorder unless realBoxes is set, and the discovery socket gets a UDP port that was free
    // when asked.
    TTavroDspFrmOptions o;
    o.DelayedServerStart = false;
    o.MessageBox = realBoxes ? nullptr : &messages;
    o.UseSettingsFile = true;
    o.SettingsFile = file.string();
    o.SecurityFile = securityFile.string();
    // Tests pass 1000 to get a one-second unattended time-out on the settings page.
    o.SettingsPageUnattendedMs = unattendedMs;
    o.Overrides.DiscoveryPort = FreeUdpPort();
    frm = std::make_unique<TTavroDspFrm>(TDisplaySettings{}, o);
    frm->show();
    // A failed ASSERT inside a helper leaves only the helper, so page then stays nullptr and the
    // caller goes on with it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    page = frm->SettingsPage();
  }
  // A reference to the controller's live settings: what the page applied, not what the file holds.
  TDisplaySettings& S() { return frm->Controller().Settings(); }
  void Open() {
    // The settings button is one of the corner buttons, so they are shown first to give the click
    // something to land on.
    frm->ShowCornerButtons();
    QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
    ASSERT_TRUE(frm->SettingsPageActive());
  }
  // With changes pending this opens the save question, which does not block. The test then finds
  // it through Question() and answers with Answer().
  void Back() { QTest::mouseClick(page->btnBack, Qt::LeftButton); }
  // nullptr when no question is open, which tests use to show that leaving asked nothing.
  QMessageBox* Question() { return page->Question().OpenBox(); }
  void Answer(QMessageBox::StandardButton b) {
    QMessageBox* q = Question();
    ASSERT_NE(q, nullptr);
    QTest::mouseClick(q->button(b), Qt::LeftButton);
    // Lets the handling of the answer (saving, applying, leaving the page) run before the test
    // checks its effects.
    QApplication::processEvents();
  }
  void TypeCode(const QString& text) {
    if (page->edtServerSecurityCode->isReadOnly())
      QTest::mouseClick(page->btnEditSecurityCode, Qt::LeftButton);
    QTest::keyClicks(page->edtServerSecurityCode, text);
  }
  // A settings file in UDP mode on a free port, with or without an access code.
  void WriteUdp(bool withCode, const std::string& mode = "udp") {
    udpPort = FreeUdpPort();
    Write("[Settings]\r\nServerPort=" + std::to_string(udpPort) + "\r\nServerMode=" + mode +
          "\r\nSecuredHash=" + (withCode ? SecuredTextEncode("123-456") : std::string()) + "\r\n");
  }

  testsupport::TTempDir tmp{"tavro_settings_page"};
  // Comes from tmp, so tmp must stay declared above it.
  const std::filesystem::path dir = tmp.Path();
  fs::path file, securityFile;
  // Collects the error texts that would otherwise appear in message boxes; Create hands it to the
  // window unless realBoxes is set.
  TRecordingMessageBox messages;
  std::unique_ptr<TTavroDspFrm> frm;
  TSettingsPage* page = nullptr;
  // The port last written by WriteUdp, kept so tests can check that a change to the port was or
  // was not applied.
  uint16_t udpPort = 0;
};

TEST_F(SettingsPageTest, ServerModeChangesOnlyWhenThePersonChoosesAnother) {
  WriteUdp(true, "HTTP");
  Create();
  ASSERT_EQ(S().TD_ServerMode, tdsmHTTP);
  Open();
  // A stored code is never shown: the field holds the mask, with the dash where the code has one.
  EXPECT_EQ(page->edtServerSecurityCode->text(), "***-***");
  // tdsmHTTP is shown to the person as "HTTPS".
  EXPECT_EQ(page->btnServerMode->text(), "HTTPS");
  EXPECT_EQ(page->nmbrbxServerPort->value(), udpPort);
  Back();
  EXPECT_EQ(Question(), nullptr);  // nothing changed: no question
  EXPECT_FALSE(frm->SettingsPageActive());
  EXPECT_EQ(S().TD_ServerMode, tdsmHTTP);

  // Only the access code changed and saved: the display stays in HTTPS.
  Open();
  // Six digits typed; the field adds the dash, and the saved code is "555-666".
  TypeCode("555666");
  Back();
  Answer(QMessageBox::Yes);
  EXPECT_FALSE(frm->SettingsPageActive());
  EXPECT_EQ(S().TD_ServerMode, tdsmHTTP);
  EXPECT_EQ(S().TD_DataSecurityCode, "555-666");
  // The file keeps the mode in lower case even though it was written as "HTTP".
  EXPECT_EQ(IniValue(Read(), "Settings", "ServerMode"), "http");

  struct Case {
    const char* row;
    TTDServerMode want;
    const char* ini;
  } cases[] = {{"UDP", tdsmUDP, "udp"}, {"TCP", tdsmTCP, "tcp"}, {"UDP", tdsmUDP, "udp"}};
  for (const auto& c : cases) {
    Open();
    // A port free for the protocol that will be bound: TCP for TCP, UDP otherwise.
    uint16_t port = c.want == tdsmTCP ? FreeTcpPort() : FreeUdpPort();
    page->nmbrbxServerPort->setValue(port);
    // The row opens the list of the three modes with the running one selected.
    QTest::mouseClick(page->btnServerMode, Qt::LeftButton);
    TPickerRQStyled* picker = page->ServerModePicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->IsPopupOpen());
    QListWidget* list = picker->List();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "UDP");
    EXPECT_EQ(list->item(1)->text(), "TCP");
    EXPECT_EQ(list->item(2)->text(), "HTTPS");
    EXPECT_EQ(list->currentItem()->text(),
              QString::fromStdString(ServerModeChoiceText(S().TD_ServerMode)));
    QListWidgetItem* row = list->findItems(c.row, Qt::MatchExactly).value(0);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    // The choice is applied after the click has been handled, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->ChosenServerMode() == c.want; }, 2000));
    EXPECT_EQ(page->btnServerMode->text(), c.row);
    Back();
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(Question()->text(), QString::fromUtf8("Nastavení bylo změněno, uložit změny?"));
    EXPECT_EQ(Question()->defaultButton(), Question()->button(QMessageBox::Yes));
    Answer(QMessageBox::Yes);
    EXPECT_FALSE(frm->SettingsPageActive());
    EXPECT_EQ(S().TD_ServerMode, c.want);
    EXPECT_EQ(S().TD_ServerPort, port);
    EXPECT_EQ(IniValue(Read(), "Settings", "ServerMode"), c.ini);
    EXPECT_EQ(IniValue(Read(), "Settings", "ServerPort"), std::to_string(port));
    // Leaving restarted the server in the new mode on the new port.
    EXPECT_EQ(frm->Controller().Servers()->RunningMode(), c.want);
    EXPECT_EQ(frm->Controller().Servers()->RunningPort(), port);
  }
}

TEST_F(SettingsPageTest, ChoosingHttpsSaysSoWhenTheSecurityFileIsNotUsable) {
  WriteUdp(true);
  Create();
  // With foreignKey the key comes from a second certificate made from the same request, so the
  // file holds a certificate and a key that do not belong together.
  const auto WriteSecurity = [&](bool foreignKey) {
    TTlsCertRequest req;
    req.CommonName = "localhost";
    req.KeyType = tktEcP256;
    TTlsKeyPair pair = MakeTlsCertificate(req);
    std::string key = foreignKey ? MakeTlsCertificate(req).KeyPem : pair.KeyPem;
    std::string xml;
    TSecurityXML().SaveSecurity(pair.CertPem, key, "", xml);
    std::ofstream(securityFile, std::ios::binary) << xml;
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool warned;
  } cases[] = {
      {"no file", [&] { fs::remove(securityFile); }, true},
      {"not a security file", [&] { std::ofstream(securityFile) << "<security/>"; }, true},
      {"key of another certificate", [&] { WriteSecurity(true); }, true},
      {"certificate and its key", [&] { WriteSecurity(false); }, false},
  };
  for (const auto& c : cases) {
    c.prepare();
    // Cleared for each case, so the size check counts only the warning given by this choice.
    messages.Messages.clear();
    Open();
    // Called directly rather than through the picker, so the warning can be checked at the moment
    // the mode is chosen.
    page->ChooseServerMode(tdsmHTTP);
    EXPECT_EQ(page->btnServerMode->text(), "HTTPS") << c.what;
    if (c.warned) {
      ASSERT_EQ(messages.Messages.size(), 1u) << c.what;
      EXPECT_EQ(messages.Messages[0].rfind("Režim HTTPS se nespustí: ", 0), 0u)
          << messages.Messages[0];
    } else {
      EXPECT_TRUE(messages.Messages.empty()) << c.what << ": " << messages.Messages[0];
    }
    // Said before the save question, which still decides.
    Back();
    // No keeps the running UDP mode whether or not a warning came, so each case starts from the
    // same mode.
    Answer(QMessageBox::No);
    EXPECT_EQ(S().TD_ServerMode, tdsmUDP) << c.what;
  }
}

TEST_F(SettingsPageTest, WithoutACodeLeavingAlwaysAsksAndYesStoresNoCode) {
  WriteUdp(false);
  Create();
  Open();
  EXPECT_EQ(page->edtServerSecurityCode->text(), "");
  Back();
  ASSERT_NE(Question(), nullptr);
  // The page stays open while the question waits for an answer.
  EXPECT_TRUE(frm->SettingsPageActive());  // waits for the answer
  Answer(QMessageBox::Yes);
  EXPECT_FALSE(frm->SettingsPageActive());
  EXPECT_EQ(S().TD_DataSecurityCode, "");
  EXPECT_EQ(IniValue(Read(), "Settings", "SecuredHash"), "");

  // No: nothing is written, the page is left all the same.
  fs::remove(file);
  Open();
  page->nmbrbxServerPort->setValue(udpPort + 1);
  Back();
  Answer(QMessageBox::No);
  EXPECT_FALSE(frm->SettingsPageActive());
  EXPECT_EQ(S().TD_ServerPort, udpPort);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SettingsPageTest, AccessCodeFieldFiltersTypingAndTogglesEditing) {
  WriteUdp(true);
  Create();
  Open();
  QLineEdit* edt = page->edtServerSecurityCode;
  EXPECT_TRUE(edt->isReadOnly());
  EXPECT_FALSE(edt->isEnabled());
  EXPECT_EQ(page->btnEditSecurityCode->property("look"), "composetoolbutton");
  // Letters and the space are dropped. The six digits become "123-456", with the dash after the
  // third, and the cursor ends after the seventh character.
  TypeCode("a1b2 c34x56");
  EXPECT_FALSE(edt->isReadOnly());
  EXPECT_EQ(page->btnEditSecurityCode->property("look"), "stoptoolbutton");
  EXPECT_EQ(edt->text(), "123-456");
  EXPECT_EQ(edt->cursorPosition(), 7);
  // Past seven characters more digits are ignored; the text does not change.
  QTest::keyClicks(edt, "789");  // cut to seven characters
  EXPECT_EQ(edt->text(), "123-456");
  // The button again: what was typed is discarded, the mask is back.
  QTest::mouseClick(page->btnEditSecurityCode, Qt::LeftButton);
  // Leaving edit mode discards the typing and shows the mask again.
  EXPECT_EQ(edt->text(), "***-***");
  EXPECT_TRUE(edt->isReadOnly());

  // A typed new code is taken when the page is saved.
  TypeCode("987654");
  Back();
  Answer(QMessageBox::Yes);
  EXPECT_EQ(S().TD_DataSecurityCode, "987-654");
  EXPECT_EQ(SecuredTextDecode(IniValue(Read(), "Settings", "SecuredHash")).value_or(""), "987-654");
}

TEST_F(SettingsPageTest, ZeroOpeningAGroupRaisesTheErrorAndKeepsThePage) {
  // The first group starts with 0 in "023456" and the second in "123056". Each pass builds a new
  // file and window and ends with frm.reset().
  for (const char* typed : {"023456", "123056"}) {
    WriteUdp(true);
    Create();
    std::string before = Read();
    messages.Messages.clear();
    Open();
    page->nmbrbxServerPort->setValue(udpPort + 1);
    TypeCode(typed);
    // Taken after formatting, so the expected error quotes the code as the field shows it, dash
    // included.
    QString shown = page->edtServerSecurityCode->text();
    Back();
    Answer(QMessageBox::Yes);
    ASSERT_EQ(messages.Messages.size(), 1u) << typed;
    EXPECT_EQ(messages.Messages[0], "Neplatný bezpečnostní kód \"" + shown.toStdString() + "\"");
    // A rejected save leaves the person on the page with the typed code still there.
    EXPECT_TRUE(frm->SettingsPageActive()) << typed;
    EXPECT_EQ(page->edtServerSecurityCode->text(), shown);
    EXPECT_EQ(S().TD_ServerPort, udpPort);  // nothing applied ...
    EXPECT_EQ(S().TD_DataSecurityCode, "123-456");
    EXPECT_EQ(Read(), before);  // ... nothing written
    frm.reset();
  }
}

TEST_F(SettingsPageTest, LiveSwitchesAndTheMediaAddress) {
  WriteUdp(true);
  Create();
  Open();
  page->swtchAlwaysOnTop->setChecked(true);
  // Applied at once, without a save. Setting window flags in Qt hides a widget, so the next line
  // checks that the window is visible again.
  EXPECT_TRUE(frm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));  // at once
  EXPECT_TRUE(frm->isVisible());
  page->nmbrbxMultiLinesCount->setValue(9);
  // The line count reaches the settings at once, before any save.
  EXPECT_EQ(S().MultiLinesCount, 9);
  // Typing an address switches the built-in page off.
  ASSERT_TRUE(page->swtchDisplayTavroDemo->isChecked());
  page->edtTitlePageUrl->setFocus();
  // Focus and an active window, so the offscreen key clicks reach the address field.
  QApplication::setActiveWindow(frm.get());
  QTest::keyClicks(page->edtTitlePageUrl, "media.example");
  EXPECT_FALSE(page->swtchDisplayTavroDemo->isChecked());
  EXPECT_FALSE(S().DisplayTavroDemo);
  Back();
  Answer(QMessageBox::Yes);
  EXPECT_EQ(S().TD_TitlePageUrl, "media.example");
  EXPECT_EQ(IniValue(Read(), "Settings", "AlwaysOnTop"), "1");
  EXPECT_EQ(IniValue(Read(), "Settings", "MultiLinesCount"), "9");
  EXPECT_EQ(frm->Controller().int_linescnt_multi, 9);
}

TEST_F(SettingsPageTest, WheelOverAnUnfocusedPortBoxScrollsThePage) {
  WriteUdp(true);
  Create();
  Open();
  QSpinBox* box = page->nmbrbxServerPort;
  auto wheel = [&] {
    QPointF at(box->width() / 2, box->height() / 2);
    // One notch toward the person: an angle delta of -120 on the vertical axis.
    QWheelEvent e(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &e);
  };
  int scrolled = page->ScrollBox()->verticalScrollBar()->value();
  wheel();
  // Without focus the box ignores the wheel and the page scrolls down instead.
  EXPECT_EQ(box->value(), udpPort);
  EXPECT_GT(page->ScrollBox()->verticalScrollBar()->value(), scrolled);
  box->setFocus();
  QApplication::setActiveWindow(frm.get());
  // Activation and focus arrive through events, so the test waits for them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 2000));
  wheel();
  // The same notch on a focused box lowers the port by one step, from udpPort to udpPort - 1.
  EXPECT_EQ(box->value(), udpPort - 1);  // a focused box takes the wheel
}

TEST_F(SettingsPageTest, CornerButtonsStayHiddenOnTheSettingsPage) {
  WriteUdp(true);
  Create();
  Open();
  // "…" would refill the page and drop typed changes, "<<" would end the display past the
  // save question: neither is there while the page is open, whatever reveals them.
  EXPECT_FALSE(frm->CornerButtonsShown());
  frm->ShowCornerButtons();
  // Runs the window timer's handler directly. It must not bring the corner buttons back while the
  // page is open.
  frm->tmr1Timer();
  EXPECT_FALSE(frm->CornerButtonsShown());
  // The back button's rectangle in window coordinates. It must not lie under the places of the two
  // corner buttons, and it must be the widget found at its own centre.
  QRect back(page->btnBack->mapTo(frm.get(), QPoint(0, 0)), page->btnBack->size());
  EXPECT_FALSE(back.intersects(frm->SettingsButton()->geometry()));
  EXPECT_FALSE(back.intersects(frm->CloseButton()->geometry()));
  EXPECT_EQ(frm->childAt(back.center()), page->btnBack);
  // Typed changes survive a tap where the corner buttons were.
  page->nmbrbxServerPort->setValue(udpPort + 1);
  // Clicks where the hidden corner buttons would be; they must neither close the window nor leave
  // the page.
  QTest::mouseClick(frm.get(), Qt::LeftButton, {}, frm->SettingsButton()->geometry().center());
  QTest::mouseClick(frm.get(), Qt::LeftButton, {}, frm->CloseButton()->geometry().center());
  EXPECT_TRUE(frm->isVisible());
  EXPECT_TRUE(frm->SettingsPageActive());
  EXPECT_EQ(page->nmbrbxServerPort->value(), udpPort + 1);
  // Back on the main page they come again.
  Back();
  // No, so nothing is saved and the window is back on its main page.
  Answer(QMessageBox::No);
  frm->ShowCornerButtons();
  EXPECT_TRUE(frm->CornerButtonsShown());
}

// On a wide screen the access code and its pencil keep to the right edge with the other
// controls instead of floating in the middle of their row.
TEST_F(SettingsPageTest, AccessCodeControlsKeepToTheRightEdgeOnAWideWindow) {
  WriteUdp(true);
  Create();
  frm->resize(1920, 1080);
  Open();
  QApplication::processEvents();
  const auto right = [&](QWidget* w) { return w->mapTo(frm.get(), QPoint(w->width(), 0)).x(); };
  const auto left = [&](QWidget* w) { return w->mapTo(frm.get(), QPoint(0, 0)).x(); };
  auto* port = page->findChild<QSpinBox*>("nmbrbxServerPort");
  ASSERT_NE(port, nullptr);
  // 1920 is the window width; a right edge beyond 1800 means the controls reach toward the
  // window's right side.
  EXPECT_GT(right(port), 1800);
  EXPECT_EQ(right(page->btnEditSecurityCode), right(port));
  // At most 12 pixels between the code field and its pencil, so the two stay together.
  EXPECT_LE(left(page->btnEditSecurityCode) - right(page->edtServerSecurityCode), 12);
}

TEST_F(SettingsPageTest, UnattendedPageReturnsUnsavedAlsoWithTheQuestionOpen) {
  WriteUdp(true);
  // A one-second unattended time-out.
  Create(1000);
  std::string before = Read();
  // Input keeps the page.
  Open();
  page->nmbrbxServerPort->setValue(udpPort + 1);
  // Ten key presses 150 ms apart make 1.5 s of input. Each press restarts the time-out, so the
  // page must survive longer than one time-out.
  for (int i = 0; i < 10; ++i) {  // 1.5 s of input: longer than the time-out
    QTest::qWait(150);
    QTest::keyClick(page->nmbrbxServerPort, Qt::Key_Up);
  }
  EXPECT_TRUE(frm->SettingsPageActive());
  // Without input it returns as if No was answered.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->SettingsPageActive(); }, 5000));
  EXPECT_EQ(S().TD_ServerPort, udpPort);
  EXPECT_EQ(Read(), before);

  // With the save question open: closed as No, page left, nothing saved.
  Open();
  page->nmbrbxServerPort->setValue(udpPort + 2);
  Back();
  ASSERT_NE(Question(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->SettingsPageActive(); }, 5000));
  // The time-out also closed the open question.
  EXPECT_EQ(Question(), nullptr);
  EXPECT_EQ(S().TD_ServerPort, udpPort);
  EXPECT_EQ(Read(), before);
  // The server still runs on the old port: nothing was restarted with the unsaved one.
  EXPECT_EQ(frm->Controller().Servers()->RunningPort(), udpPort);

  // With the colour chooser open over the page: closed as "Zrušit".
  Open();
  // Opens the colour chooser over the page; the time-out must close it as a cancel would and leave
  // the colours at their defaults.
  frm->DesignMenu()->ShowElementColorDialog(ceItemsFill);
  TColorChooserDialog* dlg = frm->DesignMenu()->ColorService()->Dialog();
  ASSERT_TRUE(dlg->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->SettingsPageActive(); }, 5000));
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(S().Colors, TDisplayColors{});
}

TEST_F(SettingsPageTest, UnattendedPageClosesAnOpenErrorBoxFirst) {
  WriteUdp(true);
  // realBoxes is true, so the error appears as a real modal message box that activeModalWidget can
  // find.
  Create(1000, true);
  std::string before = Read();
  Open();
  TypeCode("012345");
  Back();
  Answer(QMessageBox::Yes);
  auto* error = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), QString::fromUtf8("Neplatný bezpečnostní kód \"012-345\""));
  EXPECT_TRUE(frm->SettingsPageActive());
  // The time-out first closes the error box, then leaves the page without saving: the code and the
  // file stay as before.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->SettingsPageActive(); }, 5000));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(S().TD_DataSecurityCode, "123-456");
  EXPECT_EQ(Read(), before);
}

// Clicks the menu row showing `text` and lets the queued choice run.
void PickMenuRow(TDesignMenu& menu, const QString& text) {
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  QListWidget* list = menu.Picker().List();
  auto found = list->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << text.toStdString();
  list->scrollToItem(found[0]);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
  QApplication::processEvents();
  // A second pass runs the events that were posted while the first pass ran the queued choice.
  QApplication::processEvents();
}

TEST_F(SettingsPageTest, DesignModeMenuPresetQuestionAndMediaPageColours) {
  WriteUdp(true);
  Create();
  Open();
  // A click on the switch; design mode shows the splitter and the resize grip.
  QTest::mouseClick(page->swtchDesignMode, Qt::LeftButton);
  EXPECT_TRUE(frm->DesignMode());
  EXPECT_FALSE(frm->Splitter()->isHidden());
  EXPECT_FALSE(frm->ResizeGrip()->isHidden());
  // Only settings changes lead to the question, so leaving right after switching design mode on
  // asks nothing.
  Back();  // design mode is not covered by the question
  ASSERT_FALSE(frm->SettingsPageActive());

  // The media page was built for preset 1.
  frm->Controller().ShowItemsText("");
  // Runs the timer's handler once. In design mode it keeps the corner buttons shown.
  frm->tmr1Timer();  // design mode: media hidden, corner buttons kept
  EXPECT_TRUE(frm->CornerButtonsShown());

  TDesignMenu& menu = *frm->DesignMenu();
  // In design mode the settings button opens the design menu instead of the settings page.
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  ASSERT_TRUE(menu.IsOpen());
  EXPECT_FALSE(frm->SettingsPageActive());
  QListWidget* list = menu.Picker().List();
  ASSERT_EQ(list->count(), 14);
  EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("Maximalizovat"));
  // At most eight rows of 48 are visible, plus 2, which gives 386, the same height the picker test
  // expects.
  EXPECT_EQ(menu.Picker().Popup()->height(), 8 * 48 + 2);
  // At least the minimum, and wide enough for the longest entry in full.
  EXPECT_GE(menu.Picker().Popup()->width(), 250);
  // Placed just below the 65-pixel-tall settings button.
  EXPECT_EQ(menu.Picker().Popup()->pos(), frm->SettingsButton()->mapToGlobal(QPoint(0, 65)));

  PickMenuRow(menu, QString::fromUtf8("Tmavý režim (zelená)"));
  EXPECT_FALSE(menu.IsOpen());
  ASSERT_NE(Question(), nullptr);
  EXPECT_EQ(Question()->text(), QString::fromUtf8("Změnit vzhled na Tmavý režim (zelená)?"));
  // No keeps the default colours.
  Answer(QMessageBox::No);
  EXPECT_EQ(S().Colors, TDisplayColors{});

  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  PickMenuRow(menu, QString::fromUtf8("Tmavý režim (zelená)"));
  // Yes applies the preset; the assertion ties this row to preset 4.
  Answer(QMessageBox::Yes);
  EXPECT_EQ(S().Colors, ColorPreset(4)->Colors);

  // Ending design mode from the menu runs the leave flow (nothing changed: no question).
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  // Leaving design mode from the menu hides the splitter and the grip, and it asks nothing because
  // no settings changed.
  PickMenuRow(menu, QString::fromUtf8("Ukončit režim návrhu"));
  EXPECT_FALSE(frm->DesignMode());
  EXPECT_TRUE(frm->Splitter()->isHidden());
  EXPECT_TRUE(frm->ResizeGrip()->isHidden());
  EXPECT_EQ(Question(), nullptr);

  // At the next emptying of the items panel the built-in page comes in the new colours.
  frm->tmr1Timer();
  TTitlePageBuilder& page1 = frm->MediaPage()->TitlePage();
  EXPECT_EQ(page1.RT_tavrodspdemohtml_bgcolor, 0xFF202020u);
  EXPECT_EQ(page1.RT_tavrodspdemohtml_textcolor, 0xFF10E060u);
  EXPECT_NE(page1.Html().find("#10E060"), std::string::npos);
  EXPECT_EQ(page1.Html().find("#F0F0F0"), std::string::npos);
}

TEST_F(SettingsPageTest, MenuMaximisesRestoresAndCloses) {
  WriteUdp(true);
  Create();
  TDesignMenu& menu = *frm->DesignMenu();
  frm->SetDesignMode(true);
  frm->ShowCornerButtons();
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  PickMenuRow(menu, QString::fromUtf8("Maximalizovat"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return frm->isMaximized(); }, 2000));
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  QListWidget* list = menu.Picker().List();
  // While the window is maximised, row 1 offers "Obnovit" in place of "Maximalizovat".
  EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("Obnovit"));
  EXPECT_TRUE(list->findItems(QString::fromUtf8("Maximalizovat"), Qt::MatchExactly).isEmpty());
  PickMenuRow(menu, QString::fromUtf8("Obnovit"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->isMaximized(); }, 2000));

  // A double-click on the band maximises, a second one restores.
  QPoint inBand = frm->DisplayBand()->rect().center();
  // Maximising and restoring are handled by the window system, so each double-click is followed by
  // a wait.
  QTest::mouseDClick(frm->DisplayBand(), Qt::LeftButton, {}, inBand);
  EXPECT_TRUE(QTest::qWaitFor([&] { return frm->isMaximized(); }, 2000));
  QTest::mouseDClick(frm->DisplayBand(), Qt::LeftButton, {}, inBand);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->isMaximized(); }, 2000));

  // Closing asks first, No preselected; No keeps the display, Yes ends it.
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  PickMenuRow(menu, QString::fromUtf8("Ukončit aplikaci"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Question() != nullptr; }, 2000));
  EXPECT_EQ(Question()->text(), QString::fromUtf8("Ukončit displej?"));
  // No is the default answer, so the display is not ended by accident.
  EXPECT_EQ(Question()->defaultButton(), Question()->button(QMessageBox::No));
  Answer(QMessageBox::No);
  EXPECT_TRUE(frm->isVisible());
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  PickMenuRow(menu, QString::fromUtf8("Ukončit aplikaci"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Question() != nullptr; }, 2000));
  Answer(QMessageBox::Yes);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->isVisible(); }, 2000));
  // DisplayHeight is now in the file, which shows that the window closed through its normal path
  // and wrote its settings.
  EXPECT_NE(IniValue(Read(), "Settings", "DisplayHeight"), "<missing>");  // closed for real
}

TEST_F(SettingsPageTest, LongTapOnTheAreasIsTakenAndDoesNothing) {
  WriteUdp(true);
  Create();
  for (QWidget* area : {frm->DisplayBand(), frm->ItemsArea()}) {
    auto* tap = new QTapAndHoldGesture(area);
    QGestureEvent event({tap});
    // Ignored first, so only the area's own handling can mark the gesture accepted.
    event.ignore(tap);
    QApplication::sendEvent(area, &event);
    EXPECT_TRUE(event.isAccepted(tap));
    // The accepted long tap neither shows the corner buttons nor opens the page.
    EXPECT_FALSE(frm->CornerButtonsShown());
    EXPECT_FALSE(frm->SettingsPageActive());
  }
}

TEST_F(SettingsPageTest, ElementColourThroughTheChooser) {
  WriteUdp(true);
  Create();
  TDesignMenu& menu = *frm->DesignMenu();
  frm->SetDesignMode(true);
  frm->ShowCornerButtons();
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  PickMenuRow(menu, QString::fromUtf8("Barva textu položek"));
  TColorChooserDialog* dlg = menu.ColorService()->Dialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->size(), QSize(417, 544));
  EXPECT_EQ(dlg->TitleLabel()->text(), QString::fromUtf8("Barva textu položek"));
  // The chooser starts at the element's current colour, both as the old colour and as the new one.
  EXPECT_EQ(dlg->OldColor(), 0xFF202020u);
  EXPECT_EQ(dlg->NewColor(), 0xFF202020u);
  EXPECT_NE(frm->findChild<QWidget*>("overlay"), nullptr);  // the window is dimmed
  QTest::mouseClick(dlg->Swatch(0), Qt::LeftButton);
  QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  QApplication::processEvents();
  // The overlay is deleted later, so deferred deletions are run before checking that it is gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frm->findChild<QWidget*>("overlay"), nullptr);
  // Swatch 0 was picked, but "Zrušit" leaves the colour unchanged.
  EXPECT_EQ(S().Colors.ItemsFontColor, 0xFF202020u);  // "Zrušit" changes nothing

  menu.ShowElementColorDialog(ceItemsText);
  QTest::mouseClick(dlg->Swatch(6), Qt::LeftButton);  // black
  EXPECT_EQ(dlg->NewColor(), 0xFF000000u);
  QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(S().Colors.ItemsFontColor, 0xFF000000u);
  // OK stores swatch 6 (black) and repaints the items label in it.
  EXPECT_EQ(frm->ItemsLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 0));

  // Stay-on-top follows the owner.
  frm->SetAlwaysOnTop(true);
  menu.ShowElementColorDialog(ceDisplayFill);
  // The dialog reopened after the window went on top is on top as well.
  EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  dlg->reject();
}

TEST_F(SettingsPageTest, ConnectionRowsOfAnHttpsDisplay) {
  TTlsCertRequest req;
  req.CommonName = "localhost";
  req.KeyType = tktEcP256;
  TTlsKeyPair pair = MakeTlsCertificate(req);
  std::string xml;
  // A matching certificate and key, so the server can really start in HTTPS.
  TSecurityXML().SaveSecurity(pair.CertPem, pair.KeyPem, "", xml);
  std::ofstream(securityFile, std::ios::binary) << xml;
  uint16_t port = FreeTcpPort();
  Write("[Settings]\r\nServerPort=" + std::to_string(port) +
        "\r\nServerMode=http\r\nSecuredHash=" + SecuredTextEncode("123-456") + "\r\n");
  Create();
  // Starts the server with the loaded HTTPS settings; the checks need it running.
  frm->RestartServer();
  ASSERT_TRUE(frm->Controller().Servers()->HttpActive());
  Open();

  EXPECT_EQ(page->ConnectionValue(QString::fromUtf8("Název počítače")).toStdString(),
            RunCommand("hostname | tr -d '\\n'"));
  std::string addresses = page->ConnectionValue("Adresy IP").toStdString();
  std::istringstream expected(RunCommand("hostname -I"));
  // Every address from `hostname -I` must be listed, and loopback must not be.
  for (std::string a; expected >> a;) EXPECT_NE(addresses.find(a), std::string::npos) << a;
  EXPECT_EQ(addresses.find("127.0.0.1"), std::string::npos);
  EXPECT_EQ(page->ConnectionValue("Server").toStdString(), "HTTPS, port " + std::to_string(port));
  // The fingerprint of the certificate the server really serves.
  std::string served =
      RunCommand("openssl s_client -connect 127.0.0.1:" + std::to_string(port) +
                 " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256");
  auto eq = served.find('=');
  ASSERT_NE(eq, std::string::npos) << served;
  // Only the text after '=', with trailing line ends removed, is compared with the page's row.
  std::string fp = served.substr(eq + 1);
  fp.erase(fp.find_last_not_of("\r\n") + 1);
  EXPECT_EQ(page->ConnectionValue(QString::fromUtf8("Otisk certifikátu (SHA-256)")).toStdString(),
            fp);
  EXPECT_FALSE(page->ConnectionValue(QString::fromUtf8("Certifikát platí do")).isEmpty());
}

TEST_F(SettingsPageTest, ConnectionRowsSayWhyNoServerRuns) {
  Write("[Settings]\r\nServerPort=0\r\nServerMode=udp\r\n");
  Create();
  Open();
  // When the window is built, no start has been tried yet, and the row says so.
  EXPECT_EQ(page->ConnectionValue("Server").toStdString(), "neběží: ještě nebyl spuštěn");
  QTest::mouseClick(page->btnBack, Qt::LeftButton);
  Answer(QMessageBox::No);
  Open();
  // Leaving the page, even with No, led to a start attempt. It failed on port 0, and the row now
  // shows the reason.
  EXPECT_EQ(page->ConnectionValue("Server").toStdString(),
            "neběží: Nelze aktivovat server na portu 0");
}

}  // namespace

namespace {

// Settings page at the window's default size, for a finger.
TEST_F(SettingsPageTest, OwnRowsComeFirstAtTheDefaultSizeAndTheConnectionRowsFollow) {
  WriteUdp(true);
  Create();
  // The window's default size, the size this test is about.
  ASSERT_EQ(frm->size(), QSize(799, 567));
  Open();
  QApplication::processEvents();
  QWidget* viewport = page->ScrollBox()->viewport();
  // Positions in viewport coordinates, so bottom() <= viewport height means a control is in view
  // without scrolling.
  const auto top = [&](QWidget* w) { return w->mapTo(viewport, QPoint(0, 0)).y(); };
  const auto bottom = [&](QWidget* w) { return top(w) + w->height(); };
  // In page order, the first eight of the nine rows' controls are in view without scrolling.
  QWidget* controls[] = {
      page->swtchDesignMode,       page->swtchAlwaysOnTop,      page->swtchWinShowTitleBar,
      page->nmbrbxMultiLinesCount, page->nmbrbxServerPort,      page->btnServerMode,
      page->edtServerSecurityCode, page->swtchDisplayTavroDemo, page->edtTitlePageUrl};
  // Every control must lie below the one before it.
  for (size_t i = 0; i + 1 < std::size(controls); ++i) {
    EXPECT_LT(top(controls[i]), top(controls[i + 1])) << i;
    // The loop ends at i = 7, so the ninth control is checked only for its place after the eighth,
    // not for being in view.
    if (i < 8) {
      EXPECT_LE(bottom(controls[i]), viewport->height()) << i;
    }
  }
  auto* connection = page->findChild<QLabel*>("connectionHeader");
  ASSERT_NE(connection, nullptr);
  // The connection header comes after the last of the page's own rows, and the connection box
  // follows the header.
  EXPECT_GT(top(connection), bottom(page->edtTitlePageUrl));
  EXPECT_GT(top(page->ConnectionBox()), top(connection));
}

TEST_F(SettingsPageTest, FingerScrollingLeavesTapsAtOnceAndEachOpeningStartsAtTheTop) {
  WriteUdp(true);
  Create();
  Open();
  QWidget* viewport = page->ScrollBox()->viewport();
  EXPECT_TRUE(QScroller::hasScroller(viewport));
  // With no press delay, the scroller passes a tap on to the control under it at once.
  EXPECT_EQ(QScroller::scroller(viewport)
                ->scrollerProperties()
                .scrollMetric(QScrollerProperties::MousePressEventDelay)
                .toReal(),
            0.0);
  // A tap on a switch acts at once, without waiting for the scroller.
  const bool before = page->swtchDisplayTavroDemo->isChecked();
  QTest::mouseClick(page->swtchDisplayTavroDemo, Qt::LeftButton);
  EXPECT_NE(page->swtchDisplayTavroDemo->isChecked(), before);
  // A second click puts the switch back as it was.
  QTest::mouseClick(page->swtchDisplayTavroDemo, Qt::LeftButton);

  QScrollBar* bar = page->ScrollBox()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  Back();
  EXPECT_FALSE(frm->SettingsPageActive());
  Open();
  // Each opening starts at the top, even after the page was left scrolled to the bottom.
  EXPECT_EQ(bar->value(), 0);

  // The design menu's list scrolls by finger too and opens at its first entry.
  Back();
  frm->SetDesignMode(true);
  frm->ShowCornerButtons();
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  TPickerRQStyled& menu = frm->DesignMenu()->Picker();
  ASSERT_TRUE(menu.IsPopupOpen());
  EXPECT_TRUE(QScroller::hasScroller(menu.List()->viewport()));
  menu.List()->verticalScrollBar()->setValue(menu.List()->verticalScrollBar()->maximum());
  menu.ClosePopup();
  QTest::mouseClick(frm->SettingsButton(), Qt::LeftButton);
  ASSERT_TRUE(menu.IsPopupOpen());
  // The design menu also reopens at its first row after it was closed scrolled down.
  EXPECT_EQ(menu.List()->verticalScrollBar()->value(), 0);
  // Both glow-colour entries in full.
  for (const char* name : {"Barva podsvícení textu displeje", "Barva podsvícení textu položek"}) {
    QListWidgetItem* item =
        menu.List()->findItems(QString::fromUtf8(name), Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr) << name;
    // 16 pixels are kept free at the viewport's edge, so each entry fits without being cut.
    EXPECT_LE(menu.List()->fontMetrics().horizontalAdvance(item->text()),
              menu.List()->viewport()->width() - 16)
        << name;
  }
  menu.ClosePopup();
}

TEST_F(SettingsPageTest, MaskedCodeReadsAsTheStoredCodeNotAsAPlaceholder) {
  WriteUdp(true);
  Create();
  Open();
  QLineEdit* code = page->edtServerSecurityCode;
  ASSERT_EQ(code->text(), "***-***");
  ASSERT_FALSE(code->isEnabled());
  const QPalette& pal = code->palette();
  // The disabled field uses its active text and background colours, so the masked code does not
  // look greyed out.
  EXPECT_EQ(pal.color(QPalette::Disabled, QPalette::Text),
            pal.color(QPalette::Active, QPalette::Text));
  EXPECT_EQ(pal.color(QPalette::Disabled, QPalette::Base),
            pal.color(QPalette::Active, QPalette::Base));
  // No placeholder, so the mask is real text and not a hint shown in an empty field.
  EXPECT_TRUE(code->placeholderText().isEmpty());
}

}  // namespace
