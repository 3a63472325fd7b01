// The window with its settings file: what the file says reaches the widgets, the controller
// and the servers; closing writes the placement into the same file without losing hand
// edits; command-line values stay out of the file; the media page's browser really loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <boost/asio.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/display_servers.h"
#include "app/settings/color_presets.h"
#include "common/test_support.h"
#include "document/tavro_display_xml.h"
#include "infra/secure/secured_text.h"
#include "ui/window/media_view.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {

using testsupport::FreeTcpPort;
using testsupport::FreeUdpPort;
using testsupport::IniValue;

namespace fs = std::filesystem;

// Builds a QColor from a 0xAARRGGBB number with alpha in the top byte; for example, 0xFF102030
// gives red 0x10, green 0x20, blue 0x30 and alpha 0xFF, the colour the settings file writes as
// #102030FF.
QColor Argb(uint32_t c) {
  return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}

// Each test gets its own temporary folder and settings file: it writes the file, builds the window
// with Create, and reads the file again after CloseWindow.
class WindowSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { file = dir / "TavroDisplay.ini"; }
  // Destroying the window here lets its save run while the temporary folder still exists.
  void TearDown() override { frm.reset(); }
  // Binary mode keeps the \r\n line ends exactly as written, so Read can compare the file byte for
  // byte.
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // startServers is passed as DelayedServerStart, and tests that wait for a running server pass
  // true; overrides stand in for command-line values.
  void Create(TDisplayCmdOverrides overrides = {}, bool startServers = false) {
    TTavroDspFrmOptions o;
    o.DelayedServerStart = startServers;
    o.MessageBox = &messages;
    o.UseSettingsFile = true;
    o.SettingsFile = file.string();
    // Fills in a free UDP port for discovery unless the caller set one, so no test binds a fixed
    // port.
    if (!overrides.DiscoveryPort) overrides.DiscoveryPort = FreeUdpPort();
    o.Overrides = overrides;
    frm = std::make_unique<TTavroDspFrm>(TDisplaySettings{}, o);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  // Closes the window as its close button does (settings saved in FormDestroy).
  void CloseWindow() {
    frm->close();
    // The reset destroys the window, and the file is written only then, so a Read after this call
    // sees the save.
    frm.reset();
  }

  // tmp is declared before dir, and dir is initialised from tmp, so this member order must stay as
  // it is.
  testsupport::TTempDir tmp{"tavro_frm_settings"};
  const std::filesystem::path dir = tmp.Path();
  fs::path file;
  TRecordingMessageBox messages;
  std::unique_ptr<TTavroDspFrm> frm;
};

// An undecodable settings file: the window starts with defaults and says why, once.
TEST_F(WindowSettingsTest, UnreadableSettingsFileIsShownOnceAndKept) {
  // The file starts with a byte-order mark and then holds a value the settings reader cannot
  // decode.
  const std::string broken = "\xEF\xBB\xBF[Settings]\r\nServerPort=\x9A\r\n";
  Write(broken);
  Create();
  QTest::qWait(50);
  ASSERT_EQ(messages.Messages.size(), 1u);
  // rfind at position 0 checks that the message begins with kSettingsUnreadableText.
  EXPECT_EQ(messages.Messages[0].rfind(kSettingsUnreadableText, 0), 0u) << messages.Messages[0];
  EXPECT_NE(messages.Messages[0].find("UTF-8"), std::string::npos);
  EXPECT_EQ(frm->Controller().Settings().TD_ServerPort, kDefaultServerPort);
  // The unreadable file is left byte for byte as it was after startup.
  EXPECT_EQ(Read(), broken);
}

TEST_F(WindowSettingsTest, IniFileIsAppliedToTheWindow) {
  uint16_t port = FreeTcpPort();
  // The file is written as a person might write it: a leading comment, a word for AlwaysOnTop that
  // must be read as true, colours as #RRGGBBAA, an empty ServiceCodes, and an Operator key the
  // window does not use but must keep.
  Write(
      "; display of till 2\r\n"
      "[Settings]\r\n"
      "ServerPort=" +
      std::to_string(port) +
      "\r\n"
      "ServerMode=tcp\r\n"
      "SecuredHash=" +
      SecuredTextEncode("123-456") +
      "\r\n"
      "AlwaysOnTop=ano\r\n"
      "DisplayHeight=200\r\n"
      "MultiLinesCount=8\r\n"
      "DisplayFillColor=#102030FF\r\n"
      "DisplayTextColor=#E0E0E0FF\r\n"
      "DisplayTextGlowColor=#40FFC040\r\n"
      "ItemsFillColor=#202020FF\r\n"
      "ItemsFontColor=#10E060FF\r\n"
      "ItemsFontGlowColor=#4040FFC0\r\n"
      "ServiceCodes=\r\n"
      "Operator=Jana\r\n");
  Create({}, true);

  TDisplaySettings& s = frm->Controller().Settings();
  EXPECT_EQ(s.TD_ServerMode, tdsmTCP);
  EXPECT_EQ(s.TD_ServerPort, port);
  EXPECT_EQ(s.TD_DataSecurityCode, "123-456");
  EXPECT_EQ(s.MultiLinesCount, 8);
  EXPECT_EQ(s.ServiceCodes, "");  // the built-in service codes switched off
  EXPECT_TRUE(frm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(frm->DisplayBand()->height(), 200);
  EXPECT_EQ(frm->DisplayBand()->palette().color(QPalette::Window), Argb(0xFF102030));
  EXPECT_EQ(frm->DisplayLabel()->palette().color(QPalette::WindowText), Argb(0xFFE0E0E0));
  // rgb() drops alpha, so only the colour channels are compared; #40FFC040 read as RRGGBBAA is red
  // 0x40, green 0xFF, blue 0xC0 and alpha 0x40, which Argb spells 0x4040FFC0.
  EXPECT_EQ(frm->DisplayGlow()->color().rgb(), Argb(0x4040FFC0).rgb());  // "#RRGGBBAA"
  EXPECT_EQ(frm->ItemsArea()->palette().color(QPalette::Window), Argb(0xFF202020));
  EXPECT_EQ(frm->ItemsLabel()->palette().color(QPalette::WindowText), Argb(0xFF10E060));
  // In the same way, #4040FFC0 becomes Argb(0xC04040FF): red 0x40, green 0x40, blue 0xFF, alpha
  // 0xC0.
  EXPECT_EQ(frm->ItemsGlow()->color().rgb(), Argb(0xC04040FF).rgb());

  // The configured server runs, and a document with the stored code shows the last 8 lines.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return frm->Controller().Servers() && frm->Controller().Servers()->TcpActive(); },
      5000));
  // No message box appeared while the server was starting.
  EXPECT_TRUE(messages.Messages.empty());
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = tddmMultiLine;
  c.DisplayLines = {"CELKEM", "10.00"};
  for (int i = 1; i <= 10; ++i) c.ItemLines.push_back("RADEK " + std::to_string(i));
  frm->ProcessReceivedData(MakeDisplayDocument(c));
  EXPECT_EQ(frm->DisplayLabelText(), "CELKEM\n10.00");
  EXPECT_TRUE(frm->ItemsLabelText().startsWith("RADEK 3\n")) << frm->ItemsLabelText().toStdString();

  std::string before = Read();
  CloseWindow();
  std::string after = Read();
  // The leading comment line and the section header stay in place through the save.
  EXPECT_EQ(after.rfind("; display of till 2\r\n[Settings]\r\n", 0), 0u) << after;
  EXPECT_EQ(IniValue(after, "Settings", "Operator"), "Jana");
  EXPECT_EQ(IniValue(after, "Settings", "ServerMode"), "tcp");
  EXPECT_EQ(IniValue(after, "Settings", "ServerPort"), std::to_string(port));
  // An unchanged code keeps its stored (salted) text.
  EXPECT_EQ(IniValue(after, "Settings", "SecuredHash"),
            IniValue(before, "Settings", "SecuredHash"));
  // The word that was read as true is written back in the window's own form, 1.
  EXPECT_EQ(IniValue(after, "Settings", "AlwaysOnTop"), "1");
  EXPECT_EQ(IniValue(after, "Settings", "DisplayHeight"), "200");
  EXPECT_EQ(IniValue(after, "Settings", "DisplayFillColor"), "#102030FF");
  EXPECT_EQ(IniValue(after, "Settings", "ItemsFontGlowColor"), "#4040FFC0");
  for (const char* key : {"Left", "Top", "Width", "Height"})
    EXPECT_NE(IniValue(after, "Forms\\TavroDspFrm", key), "<missing>") << key << "\n" << after;
  // No WindowState key is written for this window.
  EXPECT_EQ(IniValue(after, "Forms\\TavroDspFrm", "WindowState"), "<missing>");
  EXPECT_EQ(IniValue(after, "Forms\\TavroDspFrm", "Width"), "799");
}

TEST_F(WindowSettingsTest, StoredPlacementIsRestored) {
  Write("[Forms\\TavroDspFrm]\r\nLeft=30\r\nTop=40\r\nWidth=640\r\nHeight=400\r\n");
  Create();
  // The stored Left, Top, Width and Height become the outer frame geometry.
  EXPECT_EQ(frm->frameGeometry(), QRect(30, 40, 640, 400));
  frm->resize(700, 420);
  CloseWindow();
  std::string after = Read();
  // The size at close is saved, not the size that was stored.
  EXPECT_EQ(IniValue(after, "Forms\\TavroDspFrm", "Width"), "700");
  EXPECT_EQ(IniValue(after, "Forms\\TavroDspFrm", "Height"), "420");
}

TEST_F(WindowSettingsTest, CommandLineValuesRunButStayOutOfTheFile) {
  uint16_t filePort = FreeTcpPort();
  uint16_t cmdPort = FreeUdpPort();
  Write("[Settings]\r\nServerPort=" + std::to_string(filePort) +
        "\r\nServerMode=tcp\r\nSecuredHash=" + SecuredTextEncode("111-222") + "\r\n");
  // Taken before the window runs, so later checks can show that saves leave the stored salted text
  // untouched.
  std::string storedHash = IniValue(Read(), "Settings", "SecuredHash");
  TDisplayCmdOverrides o;
  o.ServerMode = tdsmUDP;
  o.ServerPort = cmdPort;
  o.DataSecurityCode = "333-444";
  Create(o, true);
  TDisplaySettings& s = frm->Controller().Settings();
  // The command-line mode, port and code take precedence over the file's values while the window
  // runs.
  EXPECT_EQ(s.TD_ServerMode, tdsmUDP);
  EXPECT_EQ(s.TD_ServerPort, cmdPort);
  EXPECT_EQ(s.TD_DataSecurityCode, "333-444");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return frm->Controller().Servers() && frm->Controller().Servers()->UdpActive(); },
      5000));

  // A save while the command-line values are in force keeps the file's own.
  ASSERT_TRUE(frm->SaveSettings());
  std::string text = Read();
  EXPECT_EQ(IniValue(text, "Settings", "ServerPort"), std::to_string(filePort));
  EXPECT_EQ(IniValue(text, "Settings", "ServerMode"), "tcp");
  EXPECT_EQ(IniValue(text, "Settings", "SecuredHash"), storedHash);

  // A value changed while running (the settings page) is the user's and is written.
  s.TD_ServerPort = 9200;
  CloseWindow();
  text = Read();
  // Only the changed port is written, while the mode and the code stay as the file had them, not
  // as the command line set them.
  EXPECT_EQ(IniValue(text, "Settings", "ServerPort"), "9200");
  EXPECT_EQ(IniValue(text, "Settings", "ServerMode"), "tcp");
  EXPECT_EQ(SecuredTextDecode(IniValue(text, "Settings", "SecuredHash")).value_or("?"), "111-222");
}

TEST_F(WindowSettingsTest, MissingFileGivesDefaultsAndIsWrittenAtClose) {
  Create();
  const TDisplaySettings& s = frm->Controller().Settings();
  // With no file the defaults apply: UDP on 9110, no code, default colours, a 129-pixel band, no
  // on-top flag and no title bar.
  EXPECT_EQ(s.TD_ServerMode, tdsmUDP);
  EXPECT_EQ(s.TD_ServerPort, 9110);
  EXPECT_EQ(s.TD_DataSecurityCode, "");
  EXPECT_EQ(s.Colors, TDisplayColors{});
  EXPECT_EQ(frm->DisplayBand()->height(), 129);
  EXPECT_FALSE(frm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(frm->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(frm->DisplayBand()->palette().color(QPalette::Window), Argb(0xFFFFA500));
  CloseWindow();
  std::string text = Read();
  // The new file begins with the Settings section and these three keys in this order.
  EXPECT_EQ(text.rfind("[Settings]\r\nServerPort=9110\r\nServerMode=udp\r\nSecuredHash=\r\n", 0),
            0u)
      << text;
  EXPECT_EQ(IniValue(text, "Settings", "DisplayHeight"), "129");
  EXPECT_NE(IniValue(text, "Forms\\TavroDspFrm", "Left"), "<missing>");
}

TEST_F(WindowSettingsTest, UnreadableFileGivesDefaultsAndNoCrash) {
  // A folder where the file should be: it can be neither read nor written.
  fs::create_directories(file);
  Create();
  EXPECT_EQ(frm->Controller().Settings().TD_ServerPort, 9110);
  EXPECT_EQ(frm->DisplayBand()->height(), 129);
  EXPECT_EQ(frm->Controller().Settings().Colors, TDisplayColors{});
  // The save moves what it could not read aside and writes a fresh file.
  CloseWindow();
  // The folder is renamed with .bak added to its name, and a fresh file is written in its place.
  EXPECT_TRUE(fs::is_directory(file.string() + ".bak"));
  EXPECT_EQ(IniValue(Read(), "Settings", "ServerPort"), "9110");
}

TEST_F(WindowSettingsTest, TitleBarSwitchKeepsTheFrame) {
  Write("[Settings]\r\nWinShowTitleBar=1\r\n");
  Create();
  // WinShowTitleBar=1 removes the frameless hint, so the window keeps its frame.
  EXPECT_FALSE(frm->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// This fixture builds the window from in-memory settings with an access code and no settings file,
// to test the media page and colour presets.
class WindowMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TTavroDspFrmOptions o;
    o.DelayedServerStart = false;
    o.MessageBox = &messages;
    TDisplaySettings s;
    s.TD_DataSecurityCode = "123-456";
    s.DiscoveryPort = FreeUdpPort();
    frm = std::make_unique<TTavroDspFrm>(s, o);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  TRecordingMessageBox messages;
  std::unique_ptr<TTavroDspFrm> frm;
};

TEST_F(WindowMediaTest, BuiltInPageLoadsWhenItemsAreEmptyAndHidesForASale) {
  ASSERT_NE(frm->MediaBrowser(), nullptr);
  QSignalSpy loaded(frm->MediaBrowser(), &TMediaView::LoadFinished);
  // Calling tmr1Timer directly runs the tick now instead of waiting for the window's timer; with
  // no items, it shows the media view.
  frm->tmr1Timer();
  EXPECT_TRUE(frm->MediaView()->isVisible());
  // The page may have loaded already, so a signal that was already recorded counts; otherwise the
  // test waits up to a minute for it.
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
  // The first argument of LoadFinished must be true, meaning the load succeeded.
  EXPECT_TRUE(loaded.at(0).at(0).toBool());
  QWidget* browser = frm->MediaBrowser()->View();
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->isVisible());
  // The browser takes exactly the size of the items area.
  EXPECT_EQ(browser->size(), frm->ItemsArea()->size());
  EXPECT_EQ(frm->MediaBrowser()->LastUrl().toString(), "about:blank");

  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = tddmMultiLine;
  c.DisplayLines = {"CELKEM", "3.00"};
  c.ItemLines = {"Rohlík 2x 3.00"};
  frm->ProcessReceivedData(MakeDisplayDocument(c));
  frm->tmr1Timer();
  // After a sale with items, the next tick leaves the media trigger false and hides both the media
  // view and the browser.
  EXPECT_EQ(frm->Controller().RT_LastMediaShowTrigger, tsFalse);
  EXPECT_FALSE(frm->MediaView()->isVisible());
  EXPECT_FALSE(browser->isVisible());

  // Opening the settings page hides the page as well.
  frm->Controller().ShowItemsText("");
  frm->tmr1Timer();
  EXPECT_TRUE(frm->MediaView()->isVisible());
  frm->OpenSettingsPage();
  EXPECT_FALSE(frm->MediaView()->isVisible());
}

TEST_F(WindowMediaTest, PresetChangesTheColours) {
  frm->ApplyColorPreset(4);
  EXPECT_EQ(frm->ItemsArea()->palette().color(QPalette::Window), Argb(0xFF202020));
  EXPECT_EQ(frm->ItemsLabel()->palette().color(QPalette::WindowText), Argb(0xFF10E060));
  EXPECT_EQ(frm->DisplayBand()->palette().color(QPalette::Window), Argb(0xFF202020));
  EXPECT_EQ(frm->Controller().Settings().Colors, ColorPreset(4)->Colors);
  // Index 0 leaves the colours as the previous preset set them.
  frm->ApplyColorPreset(0);  // nothing
  EXPECT_EQ(frm->ItemsArea()->palette().color(QPalette::Window), Argb(0xFF202020));
}

}  // namespace
