#pragma once
// A two-line, 20-column vacuum-fluorescent pole display as a cash register drives it, in the
// two widespread command sets (CD5220 and Epson-compatible ESC/POS customer display). It is
// fed a byte stream: a command split across two reads is completed by the next one. The
// grid keeps characters, not bytes, so a code table switch affects only what follows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "infra/text/single_byte_code_pages.h"

// Which command set a pole-display input speaks. pemNone: the plain pole-text rules.
enum TPoleEmulation : uint8_t { pemNone, pemCd5220, pemEpson, pemAuto };

// "none", "cd5220", "epson", "auto".
std::string_view PoleEmulationName(TPoleEmulation e);
// Any letter case; nullopt for anything else.
std::optional<TPoleEmulation> PoleEmulationFromName(std::string_view name);

inline constexpr int kPoleColumns = 20;
inline constexpr int kPoleRows = 2;
inline constexpr int kPoleMaxBrightness = 4;
// ESC Q D: one character step of the continuously scrolling upper line.
inline constexpr int64_t kPoleMarqueeStepMs = 300;
inline constexpr int kPoleMarqueeMaxChars = 40;
// US @: how long the test pattern runs and how fast it moves.
inline constexpr int64_t kPoleSelfTestMs = 2000;
inline constexpr int64_t kPoleSelfTestStepMs = 250;
// US E n: n units of on and off time.
inline constexpr int64_t kPoleBlinkUnitMs = 50;

enum TPoleScrollMode : uint8_t { psmOverwrite, psmVertical, psmHorizontal };

// What the display shows at one moment.
struct TPoleScreen {
  std::string Line1;  // UTF-8, trailing blanks removed
  std::string Line2;
  bool Lit = true;                      // false in the dark half of a blink, or switched off
  int Brightness = kPoleMaxBrightness;  // 1..4
  bool operator==(const TPoleScreen&) const = default;
};

class TPoleEmulator {
 public:
  // pemNone is taken as pemAuto: the emulator always speaks a command set.
  explicit TPoleEmulator(TPoleEmulation emulation = pemAuto,
                         TSingleByteCodePage codePage = sbcpWindows1250);

  // Takes received bytes; nowMs (any monotonic clock) times scrolling, blinking and the
  // self-test.
  void Feed(std::string_view bytes, int64_t nowMs);
  // Moves the animations on to nowMs; true when the screen changed.
  bool Tick(int64_t nowMs);
  // True while something changes with time alone (a scrolling line, blinking, self-test).
  bool Animating() const;

  TPoleScreen Screen() const;
  // The configured set, and the set in use (auto: pemAuto until the first command that
  // only one set has).
  TPoleEmulation Emulation() const { return fEmulation; }
  TPoleEmulation ActiveSet() const { return fActive; }
  int CursorRow() const { return fRow; }
  int CursorColumn() const { return fCol; }
  TSingleByteCodePage CodePage() const { return fCodePage; }

 private:
  using TRow = std::array<char16_t, kPoleColumns>;

  void Initialize();
  void ProcessByte(unsigned char b);
  void Control(unsigned char b);
  void TryCommand();
  void RunEscape();
  void RunUnitSeparator();
  // Whether the set in use has a command of `set` (0 both, else a TPoleEmulation); in auto
  // mode the first command only one set has decides the set.
  bool Accepts(uint8_t set);
  // Whether the download-character command in fCmd is complete (or broken).
  bool DownloadComplete() const;
  void FinishString();
  void EndAnimations();
  void Advance();  // ends a finished self-test

  void PutChar(unsigned char b);
  void WriteLine(int row, std::string_view bytes);
  void ClearRow(int row);
  void ScrollUp();
  void ScrollDown();
  void CursorLeft();
  void CursorRight();
  void CursorDown();
  void CursorUp();
  void MoveTo(int x, int y);  // 1-based column and row; out of range is ignored

  TPoleEmulation fEmulation;
  TPoleEmulation fActive;
  TSingleByteCodePage fConfiguredPage;
  TSingleByteCodePage fCodePage;
  int64_t fNow = 0;

  std::array<TRow, kPoleRows> fRows{};
  int fRow = 0;
  int fCol = 0;  // kPoleColumns: past the right end (vertical and horizontal modes)
  TPoleScrollMode fMode = psmOverwrite;
  bool fDisplaySelected = true;
  bool fStringMode = false;  // after ESC Q A/B: only commands until CLR/CAN
  int fBrightness = kPoleMaxBrightness;
  int fBlinkUnits = 0;  // 0 off, 255 dark
  int64_t fBlinkStart = 0;

  std::string fCmd;      // an ESC or US command still incomplete
  char fStringKind = 0;  // 'A', 'B', 'D' while reading the text of ESC Q x up to CR
  std::string fStringText;
  bool fStringDiscard = false;  // ESC Q of the other command set: read, not shown

  std::u16string fMarqueeText;  // ESC Q D
  bool fMarqueeOn = false;
  int64_t fMarqueeStart = 0;
  bool fSelfTestOn = false;
  int64_t fSelfTestStart = 0;
};
