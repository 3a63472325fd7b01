// [Serial] and [Settings] PoleEmulation in the settings file.
#include "app/pole/pole_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings/settings_store.h"
#include "common/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::IniValue;

// dir is declared after tmp and initialised from it, since members are built in declaration order.
class PoleSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { file = (dir / "TavroDisplay.ini").string(); }
  // Binary mode keeps the CRLF endings as written.
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  // Reads the whole file back, so tests can see exactly what SaveSettings left in it.
  std::string Read() const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A fresh TDisplaySettings on each call, so nothing carries over from an earlier load.
  TDisplaySettings Load() {
    TDisplaySettings s;
    LoadSettings(s, file);
    return s;
  }

  testsupport::TTempDir tmp{"tavro_pole_settings"};
  const std::filesystem::path dir = tmp.Path();
  std::string file;
};

// With no keys the defaults apply: network pole emulation off, serial auto-detect, 9600 baud, 8
// data bits, no parity, one stop bit, Windows-1250.
TEST_F(PoleSettingsTest, DefaultsWithoutKeys) {
  Write("[Settings]\r\nServerPort=9110\r\n");
  TPoleSettings p = Load().Pole;
  EXPECT_EQ(p, TPoleSettings{});
  EXPECT_EQ(p.NetworkEmulation, pemNone);
  EXPECT_EQ(p.SerialEmulation, pemAuto);
  EXPECT_EQ(p.Serial.Port, "");
  EXPECT_EQ(p.Serial.Baud, 9600u);
  EXPECT_EQ(p.Serial.DataBits, 8u);
  EXPECT_EQ(p.Serial.Parity, spNone);
  EXPECT_EQ(p.Serial.StopBits, ssbOne);
  EXPECT_EQ(p.CodePage, sbcpWindows1250);
}

// Port is trimmed, the parity letter E and stop bits 2 map to their enum values, and emulation
// names are matched without regard to case.
TEST_F(PoleSettingsTest, ValuesAreRead) {
  Write(
      "[Settings]\r\nPoleEmulation=CD5220\r\n[Serial]\r\nPort= /dev/ttyUSB0 \r\nBaud=19200\r\n"
      "DataBits=7\r\nParity=E\r\nStopBits=2\r\nEmulation=epson\r\nCodePage=cp852\r\n");
  TPoleSettings p = Load().Pole;
  EXPECT_EQ(p.NetworkEmulation, pemCd5220);
  EXPECT_EQ(p.Serial.Port, "/dev/ttyUSB0");
  EXPECT_EQ(p.Serial.Baud, 19200u);
  EXPECT_EQ(p.Serial.DataBits, 7u);
  EXPECT_EQ(p.Serial.Parity, spEven);
  EXPECT_EQ(p.Serial.StopBits, ssbTwo);
  EXPECT_EQ(p.SerialEmulation, pemEpson);
  EXPECT_EQ(p.CodePage, sbcpCp852);
}

// Each unusable value falls back to its own default, so the whole Pole block equals a default
// TPoleSettings.
TEST_F(PoleSettingsTest, UnusableValuesGiveDefaults) {
  Write(
      "[Settings]\r\nPoleEmulation=escpos\r\n[Serial]\r\nBaud=fast\r\nDataBits=9\r\n"
      "Parity=mark\r\nStopBits=3\r\nEmulation=\r\nCodePage=utf-8\r\n");
  TPoleSettings p = Load().Pole;
  EXPECT_EQ(p, TPoleSettings{});
}

// A save keeps the hand-written spellings "n" and "852" and the comment line, and adds no keys for
// defaults. Changed values are then written in the form the loader reads back.
TEST_F(PoleSettingsTest, SaveKeepsHandWrittenSpellingsAndWritesChanges) {
  Write("; register on COM1\r\n[Serial]\r\nPort=/dev/ttyS0\r\nParity=n\r\nCodePage=852\r\n");
  TDisplaySettings s = Load();
  ASSERT_TRUE(SaveSettings(s, file));
  std::string text = Read();
  EXPECT_EQ(IniValue(text, "Serial", "Parity"), "n");
  EXPECT_EQ(IniValue(text, "Serial", "CodePage"), "852");
  EXPECT_EQ(IniValue(text, "Serial", "Baud"), "<missing>");  // default, never written
  EXPECT_EQ(IniValue(text, "Settings", "PoleEmulation"), "<missing>");
  EXPECT_NE(text.find("; register on COM1"), std::string::npos);

  s.Pole.Serial.Baud = 38400;
  s.Pole.NetworkEmulation = pemEpson;
  ASSERT_TRUE(SaveSettings(s, file));
  text = Read();
  EXPECT_EQ(IniValue(text, "Serial", "Baud"), "38400");
  EXPECT_EQ(IniValue(text, "Settings", "PoleEmulation"), "epson");
  EXPECT_EQ(Load().Pole, s.Pole);
}

}  // namespace
