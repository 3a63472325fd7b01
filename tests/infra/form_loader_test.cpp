/*
 * Tests how a window's placement is loaded from an ini section and saved back to it. A fake form
 * records bounds, state and border, and reports fixed screen and monitor sizes. The fixture's
 * loader reads the command-line position through a hook that tests switch with hasFormPos and
 * formPos; one test instead builds a loader that reads the real process command line. Loading
 * takes the section name from the form, then applies stored keys, first-start centring,
 * command-line geometry, window state and the monitor check. Saving writes the keys back and
 * reports whether anything changed.
 */
#include "infra/files/form_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "infra/cmd_line.h"

namespace {

// Every field is public, so a test sets the starting geometry directly. setBoundsCalls counts
// SetBounds calls, which proves that a load changing nothing never touches the window.
class TFakeForm : public IFormPlacement {
 public:
  std::string FormName() const override { return name; }
  TFormRect Bounds() const override { return bounds; }
  void SetBounds(const TFormRect& r) override {
    bounds = r;
    ++setBoundsCalls;
  }
  int ClientWidth() const override { return clientW; }
  int ClientHeight() const override { return clientH; }
  TFormWindowState WindowState() const override { return state; }
  void SetWindowState(TFormWindowState s) override { state = s; }
  TFormBorderStyle BorderStyle() const override { return border; }
  void SetBorderStyle(TFormBorderStyle b) override { border = b; }
  TFormPosition Position() const override { return position; }
  int ScreenWidth() const override { return screenW; }
  int ScreenHeight() const override { return screenH; }
  std::vector<TFormRect> MonitorWorkAreas() const override { return workAreas; }

  // The blanks around the name check that FormSection trims it.
  std::string name = " TavroDspFrm ";
  // The fields are left, top, width and height, as the centring arithmetic in the first-start test
  // shows.
  TFormRect bounds{10, 20, 815, 606};
  int clientW = 799, clientH = 567;
  TFormWindowState state = wsNormal;
  TFormBorderStyle border = bsSizeToolWin;
  TFormPosition position = poDesigned;
  int screenW = 1920, screenH = 1080;
  // The work area ends 40 short of the screen height. Visibility checks therefore use 1040, while
  // centring uses the full 1080.
  std::vector<TFormRect> workAreas{{0, 0, 1920, 1040}};
  int setBoundsCalls = 0;
};

class FormLoaderTest : public ::testing::Test {
 protected:
  FormLoaderTest() {
    loader.GetFormPosValue = [this](std::string& v) {
      // Returning false means no position is given, so command-line geometry is skipped.
      if (!hasFormPos) return false;
      v = formPos;
      return true;
    };
  }
  std::string buffer;
  TFormLoader loader;
  TFakeForm form;
  bool hasFormPos = false;
  std::string formPos;
  // The display's load options: no window state, centre on the first start, and accept a
  // command-line position.
  static constexpr TLoadFormOptions kDisplayLoad =
      lfoNoState | lfCenterFormFirstTime | lfAllowCommandLinePos;
};

}  // namespace

TEST_F(FormLoaderTest, SectionIsFormsAndTrimmedName) {
  EXPECT_EQ(loader.FormSection(form), "Forms\\TavroDspFrm");
  // A name of blanks only yields the bare Forms section.
  form.name = "  ";
  EXPECT_EQ(loader.FormSection(form), "Forms");
}

TEST_F(FormLoaderTest, FirstStartCentresOnPrimaryScreenWithDesignSize) {
  TMemIniFileRQ ini(&buffer);
  loader.LoadFormIniObj(ini, form, kDisplayLoad);
  // (1920-815)/2 = 552 and (1080-606)/2 = 237, so centring uses the screen size, not the work
  // area. Reading alone leaves the ini unmodified.
  EXPECT_EQ(form.bounds, (TFormRect{(1920 - 815) / 2, (1080 - 606) / 2, 815, 606}));
  EXPECT_FALSE(ini.Modified());
}

TEST_F(FormLoaderTest, StoredPlacementIsRestoredAndMissingKeysKeepCurrentValues) {
  TMemIniFileRQ ini(&buffer);
  ini.SetText("[Forms\\TavroDspFrm]\r\nLeft=100\r\nTop=200\r\nHeight=500\r\n");
  loader.LoadFormIniObj(ini, form, kDisplayLoad);
  // Width is missing from the section, so the current 815 stays. Because a stored placement
  // exists, no first-start centring happens.
  EXPECT_EQ(form.bounds, (TFormRect{100, 200, 815, 500}));
}

TEST_F(FormLoaderTest, WithoutCentringOptionStoredKeysOrCurrentValuesApply) {
  TMemIniFileRQ ini(&buffer);
  ini.SetText("[forms\\tavrodspfrm]\r\nwidth=900\r\n");
  loader.LoadFormIniObj(ini, form, lfoNoState);
  // Section and key names match regardless of case. Left and top keep the form's current 10 and
  // 20.
  EXPECT_EQ(form.bounds, (TFormRect{10, 20, 900, 606}));
}

TEST_F(FormLoaderTest, ReadRectZeroRestoresNothingButStillChecksVisibility) {
  TMemIniFileRQ ini(&buffer);
  ini.SetText("[Forms]\r\nReadRect=0\r\n[Forms\\TavroDspFrm]\r\nLeft=100\r\nTop=100\r\n");
  form.bounds = {5000, 5000, 815, 606};
  loader.LoadFormIniObj(ini, form, kDisplayLoad);
  // ReadRect=0 in Forms ignores the stored Left and Top. The form at 5000,5000 lies on no work
  // area, so it is still moved to 0,0, with no centring.
  EXPECT_EQ(form.bounds, (TFormRect{0, 0, 815, 606}));
}

TEST_F(FormLoaderTest, OffScreenPlacementIsPulledBackKeepingSize) {
  struct Case {
    TFormRect stored;
    bool pulledBack;
  };
  // Work areas: 1920x1040 at the origin and a second monitor to its right.
  const Case cases[] = {
      {{3000, 100, 800, 600}, false},  // on the second monitor
      {{-5000, 100, 800, 600}, true},  // monitor removed
      {{1900, 100, 800, 600}, false},  // 20 wide on the first, but 780 on the second
      {{-780, 100, 800, 600}, true},   // exactly 20 wide on the first only
      {{-779, 100, 800, 600}, false},  // 21 wide
      {{100, 1020, 800, 600}, true},   // exactly 20 high (work area ends at 1040)
      {{100, 1019, 800, 600}, false},
  };
  // A window stays where it is only if it overlaps some work area by more than 20 in both
  // directions. One area is enough: 1900 overlaps the first by 20 but the second by 780. An
  // overlap of exactly 20, as at -780 (right edge at 20) or top 1020 (work area ends at 1040),
  // moves it to 0,0 with its size kept.
  for (const auto& c : cases) {
    TFakeForm f;
    f.workAreas = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    TMemIniFileRQ ini(&buffer);
    ini.SetText("[Forms\\TavroDspFrm]\r\nLeft=" + std::to_string(c.stored.Left) +
                "\r\nTop=" + std::to_string(c.stored.Top) + "\r\nWidth=800\r\nHeight=600\r\n");
    loader.LoadFormIniObj(ini, f, kDisplayLoad);
    TFormRect want = c.pulledBack ? TFormRect{0, 0, 800, 600} : c.stored;
    EXPECT_EQ(f.bounds, want) << c.stored.Left << "," << c.stored.Top;
  }
}

TEST_F(FormLoaderTest, WindowStateOnlyNormalOrMaximisedAndOnlyWithoutNoState) {
  // A stored 2 maps to maximised, and any other value, 1 or 7, to normal.
  for (auto [stored, want] : {std::pair{"2", wsMaximized}, {"1", wsNormal}, {"7", wsNormal}}) {
    TFakeForm f;
    TMemIniFileRQ ini(&buffer);
    ini.SetText(std::string("[Forms\\TavroDspFrm]\r\nLeft=1\r\nWindowState=") + stored + "\r\n");
    loader.LoadFormIniObj(ini, f, 0);
    EXPECT_EQ(f.state, want) << stored;
    TFakeForm g;
    // With lfoNoState the stored state is ignored entirely.
    loader.LoadFormIniObj(ini, g, lfoNoState);
    EXPECT_EQ(g.state, wsNormal);
  }
  TFakeForm f;
  TMemIniFileRQ ini(&buffer);
  // ReadState=0 in Forms switches state reading off even without lfoNoState.
  ini.SetText("[Forms]\r\nReadState=0\r\n[Forms\\TavroDspFrm]\r\nWindowState=2\r\n");
  loader.LoadFormIniObj(ini, f, 0);
  EXPECT_EQ(f.state, wsNormal);
}

TEST_F(FormLoaderTest, CommandLineGeometry) {
  // Percentages refer to the screen: "10%,10%,80%" gives 192, 108 and width 1536, and the height
  // follows the client ratio, 1536*600/800 = 1152. The fifth field sets the border (0 none, 2
  // sizeable); an unknown 9 keeps it. With the seventh field 1, the size is the screen size, and
  // 25,25 gives 480,270.
  struct Case {
    const char* value;
    TFormRect want;
    TFormBorderStyle border;
  };
  // Client 800x600 = 4:3; screen 1920x1080.
  const Case cases[] = {
      {"10%,10%,80%", {192, 108, 1536, 1152}, bsSizeToolWin},
      {"0,0,,,,,1", {0, 0, 1920, 1080}, bsSizeToolWin},
      {"100,50,800,600,0", {100, 50, 800, 600}, bsNone},
      {"0,0,50%,50%", {0, 0, 960, 540}, bsSizeToolWin},
      {" 5 , 6 , , 300 , 2 ", {5, 6, 400, 300}, bsSizeable},  // width follows the ratio
      {"x,y,abc,def,9", {0, 0, 1920, 1080}, bsSizeToolWin},   // junk: defaults, border kept
      {"10,10,-5,-5", {10, 10, 800, 600}, bsSizeToolWin},     // other negatives: client size
      {"25,25,,,,,1", {480, 270, 1920, 1080}, bsSizeToolWin},
      // Banker's rounding: 1% of 1250 is 12.5 -> 12, 3% is 37.5 -> 38.
      {"1%,0,3%", {12, 0, 38, 28}, bsSizeToolWin},
  };
  for (const auto& c : cases) {
    TFakeForm f;
    f.clientW = 800;
    f.clientH = 600;
    // Only the rounding row needs a screen width at which percentages land on .5. With 1250, the
    // height is 38*600/800 = 28.5, which rounds to 28.
    if (std::string(c.value) == "1%,0,3%") f.screenW = 1250;
    TFormLoaderCustom::ApplyCommandLineGeometry(c.value, f);
    EXPECT_EQ(f.bounds, c.want) << c.value;
    EXPECT_EQ(f.border, c.border) << c.value;
  }
}

// Values far beyond the screen (found by fuzzing): held to int's range, never undefined.
TEST_F(FormLoaderTest, CommandLineGeometryBeyondIntRange) {
  struct Case {
    const char* value;
    int clientW, clientH;
    TFormRect want;
  };
  // Results outside int are clamped to its limits. "0,0,2147483647" gives a height of
  // 2147483647*600/800 = 1610612735.25, so 1610612735. -2147483648% of 1920 clamps to int's
  // minimum, and an empty width takes the screen's 1920.
  constexpr int kMax = std::numeric_limits<int>::max();
  const Case cases[] = {
      {"1,1,99999999999,999999999%", 800, 600, {1, 1, kMax, kMax}},
      {"1,1,2147483647,2147483647,1,0,1", 800, 600, {19, 11, kMax, kMax}},
      {"0,0,2147483647", 800, 600, {0, 0, kMax, 1610612735}},
      // The fuzzer's input: a tiny client ratio (-5:567) makes the height 1.26e11.
      {",15?MM\xcf,01111111111", -5, 567, {0, 0, 1111111111, kMax}},
      {"-2147483648%,0,,-2000000000%", 0, 0, {std::numeric_limits<int>::min(), 0, 1920, 0}},
  };
  for (const auto& c : cases) {
    TFakeForm f;
    f.clientW = c.clientW;
    f.clientH = c.clientH;
    TFormLoaderCustom::ApplyCommandLineGeometry(c.value, f);
    EXPECT_EQ(f.bounds, c.want) << c.value;
  }
}

TEST_F(FormLoaderTest, EmptyFormPosChangesNothing) {
  TFakeForm f;
  TFormLoaderCustom::ApplyCommandLineGeometry("  ", f);
  // With a value of blanks only, SetBounds is not called at all, not even with unchanged bounds.
  EXPECT_EQ(f.setBoundsCalls, 0);
}

TEST_F(FormLoaderTest, FormPosWinsOverIniAndSkipsMonitorCheck) {
  TMemIniFileRQ ini(&buffer);
  ini.SetText("[Forms\\TavroDspFrm]\r\nLeft=100\r\nTop=100\r\n");
  hasFormPos = true;
  formPos = "5000,5000,800,600";
  loader.LoadFormIniObj(ini, form, kDisplayLoad);
  // 5000,5000 lies on no work area but is kept, because a command-line position skips the monitor
  // check.
  EXPECT_EQ(form.bounds, (TFormRect{5000, 5000, 800, 600}));
  // Without lfAllowCommandLinePos the ini wins.
  TFakeForm g;
  // Without lfAllowCommandLinePos the hook's value is ignored even though hasFormPos is still
  // true.
  loader.LoadFormIniObj(ini, g, lfoNoState | lfCenterFormFirstTime);
  EXPECT_EQ(g.bounds.Left, 100);
}

TEST_F(FormLoaderTest, RealCommandLineOptionIsRead) {
  // This loader does not get the fixture's GetFormPosValue hook.
  TFormLoader real;  // reads the process command line
  // -FORMPOS wins over the stored Left and Top: 50% of 1920x1080 gives 960x540 at 0,0.
  CmdLineSetForTests({"/opt/TavroDisplay", "-FORMPOS=0,0,50%,50%"});
  TMemIniFileRQ ini(&buffer);
  ini.SetText("[Forms\\TavroDspFrm]\r\nLeft=100\r\nTop=100\r\n");
  real.LoadFormIniObj(ini, form, kDisplayLoad);
  EXPECT_EQ(form.bounds, (TFormRect{0, 0, 960, 540}));

  CmdLineSetForTests({"/opt/TavroDisplay", "-formpos"});  // a switch is no value
  TFakeForm g;
  real.LoadFormIniObj(ini, g, kDisplayLoad);
  // Without a value, the stored 100,100 applies and the size stays at the fake's 815x606.
  EXPECT_EQ(g.bounds, (TFormRect{100, 100, 815, 606}));
  // The command line is process-wide, so a plain one is restored for the tests that follow.
  CmdLineSetForTests({"/opt/TavroDisplay"});
}

TEST_F(FormLoaderTest, DontLoadOptionLeavesTheWindowAlone) {
  loader.FormLoaderOptions = floDontLoadForm;
  TMemIniFileRQ ini(&buffer);
  ini.SetText("[Forms\\TavroDspFrm]\r\nLeft=100\r\n");
  form.bounds = {-4000, 0, 815, 606};
  loader.LoadFormIniObj(ini, form, kDisplayLoad);
  EXPECT_EQ(form.bounds.Left, -4000);  // floDontLoadForm stops before everything else
}

TEST_F(FormLoaderTest, SaveWritesPositionAndSizeAndReportsChange) {
  TMemIniFileRQ ini(&buffer);
  ini.SetText("; placement\r\n[Forms]\r\nReadState=1\r\n");
  bool changed = false;
  // The first save appends the section after the existing text, keeping the comment and the Forms
  // key. It writes Left, Top, Width and Height in that order with \r\n line ends; sfoNoState
  // leaves WindowState out.
  loader.SaveFormIniObj(ini, &form, changed, sfoNoState);
  EXPECT_TRUE(changed);
  EXPECT_EQ(ini.GetText(),
            "; placement\r\n[Forms]\r\nReadState=1\r\n[Forms\\TavroDspFrm]\r\nLeft=10\r\n"
            "Top=20\r\nWidth=815\r\nHeight=606\r\n");
  // Saving the same values again reports no change.
  loader.SaveFormIniObj(ini, &form, changed, sfoNoState);
  EXPECT_FALSE(changed);
  form.state = wsMaximized;
  // Without sfoNoState the maximised state is written as 2, the same value that loading maps to
  // wsMaximized.
  loader.SaveFormIniObj(ini, &form, changed, 0);
  EXPECT_TRUE(changed);
  EXPECT_EQ(ini.ReadInteger("Forms\\TavroDspFrm", "WindowState", -1), 2);
  // floDontSaveForm skips writing: the moved Left is not saved, and changed comes back false.
  loader.FormLoaderOptions = floDontSaveForm;
  form.bounds.Left = 1;
  loader.SaveFormIniObj(ini, &form, changed, 0);
  EXPECT_FALSE(changed);
}

namespace {
// Makes every integer write throw EIniWriteError, so the save's error path runs.
class TFailingIni : public TMemIniFileRQ {
 public:
  using TMemIniFileRQ::TMemIniFileRQ;
  void WriteInteger(std::string_view, std::string_view, int32_t) override {
    throw EIniWriteError("disk full");
  }
};
}  // namespace

TEST_F(FormLoaderTest, WriteErrorIsLoggedAndSaveGoesOn) {
  TFailingIni ini(&buffer);
  std::vector<std::pair<int32_t, std::string>> logged;
  loader.OnLog = [&](TLogSender, int32_t nr, std::string_view t) {
    logged.emplace_back(nr, std::string(t));
  };
  // changed starts true to show that a failed save resets it. The error is not rethrown but
  // produces exactly one log entry: number 101, with the text made of the WrFrmINI prefix, the
  // class name and the message.
  bool changed = true;
  EXPECT_NO_THROW(loader.SaveFormIniObj(ini, &form, changed, sfoNoState));
  EXPECT_FALSE(changed);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].first, 101);
  EXPECT_EQ(logged[0].second, "WrFrmINI EIniWriteError disk full");
}

TEST(FormLoaderRounding, HalfToEven) {
  // Ties go to the even neighbour for both signs, and 2.4999 stays below the tie. Values beyond
  // int are clamped to its limits, and NaN gives 0.
  EXPECT_EQ(RoundBankers(0.5), 0);
  EXPECT_EQ(RoundBankers(1.5), 2);
  EXPECT_EQ(RoundBankers(2.5), 2);
  EXPECT_EQ(RoundBankers(-0.5), 0);
  EXPECT_EQ(RoundBankers(-1.5), -2);
  EXPECT_EQ(RoundBankers(1152.0), 1152);
  EXPECT_EQ(RoundBankers(2.4999), 2);
  EXPECT_EQ(RoundBankers(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(RoundBankers(-1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(RoundBankers(std::nan("")), 0);
}
