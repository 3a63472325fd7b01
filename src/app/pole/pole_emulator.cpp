#include "app/pole/pole_emulator.h"

#include <algorithm>

#include "infra/text/code_page.h"

namespace {

constexpr unsigned char kEsc = 0x1B, kUs = 0x1F, kCr = 0x0D, kLf = 0x0A, kBs = 0x08, kHt = 0x09,
                        kHom = 0x0B, kClr = 0x0C, kCan = 0x18, kDel = 0x7F;

// Command sets a command belongs to (the values of TPoleEmulation for the two sets).
constexpr uint8_t kBoth = 0, kCd = pemCd5220, kEp = pemEpson;
// Argument counts that are not plain numbers.
constexpr int kStringArg = -1;    // ESC Q x text CR
constexpr int kDownloadArg = -2;  // ESC & y c1 c2 [x d1..d(y*x)]...

struct TCmdSpec {
  unsigned char prefix;
  unsigned char code;
  int args;
  uint8_t set;
};

// Both sets' commands, so that a command of the other set is read whole and dropped
// instead of leaving its arguments on the screen.
constexpr TCmdSpec kCommands[] = {
    {kEsc, '@', 0, kBoth},
    {kEsc, 0x11, 0, kCd},
    {kEsc, 0x12, 0, kCd},
    {kEsc, 0x13, 0, kCd},
    {kEsc, 'Q', kStringArg, kCd},
    {kEsc, '[', 1, kCd},
    {kEsc, 'l', 2, kCd},
    {kEsc, '=', 1, kBoth},
    {kEsc, '*', 1, kCd},
    {kEsc, '_', 1, kCd},
    {kEsc, 'f', 1, kCd},
    {kEsc, 'c', 1, kCd},
    {kEsc, 's', 1, kCd},
    {kEsc, 'd', 1, kCd},
    {kEsc, '#', 1, kCd},
    {kEsc, 'W', 4, kCd},
    {kEsc, '%', 1, kBoth},
    {kEsc, '?', 1, kBoth},
    {kEsc, '&', kDownloadArg, kBoth},
    {kEsc, 't', 1, kEp},
    {kEsc, 'R', 1, kEp},
    {kUs, 0x01, 0, kBoth},
    {kUs, 0x02, 0, kBoth},
    {kUs, 0x03, 0, kBoth},
    {kUs, kLf, 0, kBoth},
    {kUs, kCr, 0, kBoth},
    {kUs, 'B', 0, kBoth},
    {kUs, '@', 0, kBoth},
    {kUs, 'E', 1, kBoth},
    {kUs, '$', 2, kEp},
    {kUs, 'X', 1, kEp},
    {kUs, 'C', 1, kEp},
    {kUs, 'r', 1, kEp},
    {kUs, '.', 1, kEp},
    {kUs, ',', 1, kEp},
    {kUs, ';', 1, kEp},
    {kUs, '#', 2, kEp},
    {kUs, 'T', 2, kEp},
    {kUs, 'U', 0, kEp},
    {kUs, ':', 0, kEp},
    {kUs, '^', 2, kEp},
    {kUs, 'v', 1, kEp},
};

const TCmdSpec* FindCommand(unsigned char prefix, unsigned char code) {
  for (const TCmdSpec& c : kCommands)
    if (c.prefix == prefix && c.code == code) return &c;
  return nullptr;
}

// Brightness levels come as 1..4 or as the digits "1".."4".
int BrightnessLevel(unsigned char n) {
  if (n >= '1' && n <= '4') return n - '0';
  if (n >= 1 && n <= 4) return n;
  return 0;
}

std::string RowText(std::u16string_view row) {
  size_t end = row.find_last_not_of(u' ');
  return Utf16ToUtf8(end == std::u16string_view::npos ? std::u16string_view()
                                                      : row.substr(0, end + 1));
}

}  // namespace

std::string_view PoleEmulationName(TPoleEmulation e) {
  switch (e) {
    case pemCd5220:
      return "cd5220";
    case pemEpson:
      return "epson";
    case pemAuto:
      return "auto";
    default:
      return "none";
  }
}

std::optional<TPoleEmulation> PoleEmulationFromName(std::string_view name) {
  for (TPoleEmulation e : {pemNone, pemCd5220, pemEpson, pemAuto})
    if (AsciiIEquals(name, PoleEmulationName(e))) return e;
  return std::nullopt;
}

TPoleEmulator::TPoleEmulator(TPoleEmulation emulation, TSingleByteCodePage codePage)
    : fEmulation(emulation == pemNone ? pemAuto : emulation),
      fActive(fEmulation),
      fConfiguredPage(codePage),
      fCodePage(codePage) {
  Initialize();
}

void TPoleEmulator::Initialize() {
  for (TRow& r : fRows) r.fill(u' ');
  fRow = fCol = 0;
  fMode = psmOverwrite;
  fDisplaySelected = true;
  fStringMode = false;
  fBrightness = kPoleMaxBrightness;
  fBlinkUnits = 0;
  fCodePage = fConfiguredPage;
  fStringKind = 0;
  fStringText.clear();
  fMarqueeOn = false;
  fMarqueeText.clear();
  fSelfTestOn = false;
}

void TPoleEmulator::Feed(std::string_view bytes, int64_t nowMs) {
  fNow = nowMs;
  Advance();
  for (char c : bytes) ProcessByte(static_cast<unsigned char>(c));
}

bool TPoleEmulator::Tick(int64_t nowMs) {
  if (!Animating()) {
    fNow = nowMs;
    return false;
  }
  TPoleScreen before = Screen();
  fNow = nowMs;
  Advance();
  return Screen() != before;
}

bool TPoleEmulator::Animating() const {
  return fMarqueeOn || fSelfTestOn || (fBlinkUnits > 0 && fBlinkUnits < 255);
}

void TPoleEmulator::Advance() {
  if (fSelfTestOn && fNow - fSelfTestStart >= kPoleSelfTestMs) {
    // The test ends with a clear screen and the cursor at home.
    fSelfTestOn = false;
    for (TRow& r : fRows) r.fill(u' ');
    fRow = fCol = 0;
  }
}

TPoleScreen TPoleEmulator::Screen() const {
  TPoleScreen s;
  std::u16string rows[kPoleRows];
  for (int r = 0; r < kPoleRows; ++r) rows[r].assign(fRows[r].begin(), fRows[r].end());
  if (fSelfTestOn) {
    // Every printable ASCII character passes by.
    int64_t step = std::max<int64_t>(0, fNow - fSelfTestStart) / kPoleSelfTestStepMs;
    for (int r = 0; r < kPoleRows; ++r)
      for (int i = 0; i < kPoleColumns; ++i)
        rows[r][i] = static_cast<char16_t>(0x21 + (step + r * kPoleColumns + i) % 94);
  } else if (fMarqueeOn) {
    // The text enters at the right edge and leaves at the left, then comes again.
    std::u16string ring = std::u16string(kPoleColumns, u' ') + fMarqueeText;
    // A clock set back must not index before the text.
    int64_t step = 1 + std::max<int64_t>(0, fNow - fMarqueeStart) / kPoleMarqueeStepMs;
    for (int i = 0; i < kPoleColumns; ++i)
      rows[0][i] = ring[static_cast<size_t>((step + i) % static_cast<int64_t>(ring.size()))];
  }
  s.Line1 = RowText(rows[0]);
  s.Line2 = RowText(rows[1]);
  s.Brightness = fBrightness;
  if (fBlinkUnits == 255)
    s.Lit = false;
  else if (fBlinkUnits > 0 && !fSelfTestOn)
    s.Lit = (std::max<int64_t>(0, fNow - fBlinkStart) / (fBlinkUnits * kPoleBlinkUnitMs)) % 2 == 0;
  return s;
}

void TPoleEmulator::ProcessByte(unsigned char b) {
  if (fStringKind) {
    if (b == kCr) {
      FinishString();
      return;
    }
    if (b >= 0x20) {
      size_t limit = fStringKind == 'D' ? kPoleMarqueeMaxChars : kPoleColumns;
      if (b != kDel && fStringText.size() < limit) fStringText += static_cast<char>(b);
      return;
    }
    // A control code cuts the text short: what came so far is shown, and the code is
    // read as the next command.
    FinishString();
  }
  if (!fCmd.empty()) {
    fCmd += static_cast<char>(b);
    TryCommand();
    return;
  }
  if (!fDisplaySelected) {
    // Data for the printer: only ESC = n selects the display again.
    if (b == kEsc) fCmd = static_cast<char>(b);
    return;
  }
  if (fMarqueeOn || fSelfTestOn) EndAnimations();
  if (b == kEsc || b == kUs) {
    fCmd = static_cast<char>(b);
    return;
  }
  if (b < 0x20) {
    Control(b);
    return;
  }
  if (b != kDel) PutChar(b);
}

void TPoleEmulator::EndAnimations() {
  if (fSelfTestOn) {
    fSelfTestOn = false;
    for (TRow& r : fRows) r.fill(u' ');
  }
  if (fMarqueeOn) {
    // A new command stops the scrolling line and starts from a clear upper line.
    fMarqueeOn = false;
    ClearRow(0);
  }
  fRow = fCol = 0;
}

void TPoleEmulator::Control(unsigned char b) {
  switch (b) {
    case kClr:
      for (TRow& r : fRows) r.fill(u' ');
      fRow = fCol = 0;
      fStringMode = false;
      return;
    case kCan:
      ClearRow(fRow);
      fCol = 0;
      fStringMode = false;
      return;
    default:
      break;
  }
  if (fStringMode) return;  // the string display mode takes no cursor moves
  switch (b) {
    case kBs:
      CursorLeft();
      break;
    case kHt:
      CursorRight();
      break;
    case kLf:
      CursorDown();
      break;
    case kHom:
      fRow = fCol = 0;
      break;
    case kCr:
      fCol = 0;
      break;
    default:
      break;  // other control codes have no meaning on these displays
  }
}

bool TPoleEmulator::DownloadComplete() const {
  // ESC & y c1 c2, then per character x and y * x pattern bytes (y = 1, x <= 5 on these
  // displays). A value out of range ends the command where it stands.
  if (fCmd.size() < 5) return false;
  auto y = static_cast<unsigned char>(fCmd[2]);
  auto c1 = static_cast<unsigned char>(fCmd[3]);
  auto c2 = static_cast<unsigned char>(fCmd[4]);
  if (y != 1 || c1 > c2) return true;
  size_t pos = 5;
  for (int ch = c1; ch <= c2; ++ch) {
    if (pos >= fCmd.size()) return false;
    auto x = static_cast<unsigned char>(fCmd[pos]);
    if (x > 5) return true;
    pos += 1 + x;
    if (pos > fCmd.size()) return false;
  }
  return true;
}

void TPoleEmulator::TryCommand() {
  auto prefix = static_cast<unsigned char>(fCmd[0]);
  if (fCmd.size() < 2) return;
  auto code = static_cast<unsigned char>(fCmd[1]);
  if (!fDisplaySelected) {
    if (code == kEsc) {
      fCmd.resize(1);
      return;
    }
    if (prefix != kEsc || code != '=') {
      fCmd.clear();
      return;
    }
    if (fCmd.size() < 3) return;
    RunEscape();
    fCmd.clear();
    return;
  }
  const TCmdSpec* spec = FindCommand(prefix, code);
  if (!spec) {
    fCmd.clear();  // unknown to both sets: the two bytes are dropped
    return;
  }
  if (spec->args == kDownloadArg) {
    if (!DownloadComplete()) return;
    Accepts(spec->set);  // download characters are not shown: accepted and dropped
    fCmd.clear();
    return;
  }
  if (spec->args == kStringArg) {
    if (fCmd.size() < 3) return;
    char kind = fCmd[2];
    fCmd.clear();
    if (kind != 'A' && kind != 'B' && kind != 'D') return;
    fStringDiscard = !Accepts(spec->set);
    fStringKind = kind;
    fStringText.clear();
    return;
  }
  if (fCmd.size() < 2 + static_cast<size_t>(spec->args)) return;
  if (Accepts(spec->set)) {
    if (prefix == kEsc)
      RunEscape();
    else
      RunUnitSeparator();
  }
  fCmd.clear();
}

bool TPoleEmulator::Accepts(uint8_t set) {
  if (set == kBoth) return true;
  if (fActive == pemAuto) fActive = static_cast<TPoleEmulation>(set);
  return fActive == set;
}

void TPoleEmulator::FinishString() {
  char kind = fStringKind;
  fStringKind = 0;
  if (fStringDiscard) return;
  if (kind == 'D') {
    fMarqueeText = Utf8ToUtf16(SingleByteToUtf8(fCodePage, fStringText));
    fMarqueeOn = !fMarqueeText.empty();
    fMarqueeStart = fNow;
    ClearRow(0);
    fRow = fCol = 0;
    return;
  }
  WriteLine(kind == 'A' ? 0 : 1, fStringText);
  fStringMode = true;
}

void TPoleEmulator::RunEscape() {
  auto code = static_cast<unsigned char>(fCmd[1]);
  auto arg = [this](size_t i) { return static_cast<unsigned char>(fCmd[1 + i]); };
  switch (code) {
    case '@':
      Initialize();
      return;
    case 0x11:
    case 0x12:
    case 0x13:
      fMode = code == 0x11 ? psmOverwrite : code == 0x12 ? psmVertical : psmHorizontal;
      return;
    case '=': {
      // Peripheral select: bit 1 = display (also as the digits "0".."3").
      unsigned n = arg(1);
      if (n >= '0' && n <= '3') n -= '0';
      if (n <= 3) fDisplaySelected = (n & 2) != 0;
      return;
    }
    case '*':
      if (int level = BrightnessLevel(arg(1))) fBrightness = level;
      return;
    case 't':
      // Code tables of the ESC/POS numbering that the display has.
      if (arg(1) == 0)
        fCodePage = sbcpCp437;
      else if (arg(1) == 18)
        fCodePage = sbcpCp852;
      else if (arg(1) == 45)
        fCodePage = sbcpWindows1250;
      return;
    default:
      break;
  }
  if (fStringMode) return;
  if (code == '[') {
    switch (arg(1)) {
      case 'A':
        CursorUp();
        break;
      case 'B':
        CursorDown();
        break;
      case 'C':
        CursorRight();
        break;
      case 'D':
        CursorLeft();
        break;
      case 'H':
        fRow = fCol = 0;
        break;
      case 'L':
        fCol = 0;
        break;
      case 'R':
        fCol = kPoleColumns - 1;
        break;
      case 'K':
        fRow = 1;
        fCol = 0;
        break;
      default:
        break;
    }
  } else if (code == 'l') {
    MoveTo(arg(1), arg(2));
  }
  // Cursor shape, fonts, character sets, windows, EEPROM: accepted, nothing to show.
}

void TPoleEmulator::RunUnitSeparator() {
  auto code = static_cast<unsigned char>(fCmd[1]);
  auto arg = [this](size_t i) { return static_cast<unsigned char>(fCmd[1 + i]); };
  switch (code) {
    case 0x01:
    case 0x02:
    case 0x03:
      fMode = code == 0x01 ? psmOverwrite : code == 0x02 ? psmVertical : psmHorizontal;
      return;
    case '@':
      fSelfTestOn = true;
      fSelfTestStart = fNow;
      fStringMode = false;
      return;
    case 'E':
      fBlinkUnits = arg(1);
      fBlinkStart = fNow;
      return;
    case 'X':
      if (int level = BrightnessLevel(arg(1))) fBrightness = level;
      return;
    default:
      break;
  }
  if (fStringMode) return;
  switch (code) {
    case kLf:
      CursorUp();
      break;
    case kCr:
      fCol = kPoleColumns - 1;
      break;
    case 'B':
      fRow = 1;
      fCol = 0;
      break;
    case '$':
      MoveTo(arg(1), arg(2));
      break;
    default:
      break;  // cursor, reverse, annunciators, time counter, macros: nothing to show
  }
}

void TPoleEmulator::PutChar(unsigned char b) {
  if (fStringMode) return;
  char16_t ch = SingleByteToUnicode(fCodePage, b);
  if (fCol >= kPoleColumns) {
    // The wrap waits for the next character, so that a full line followed by CR LF
    // lands where the register meant it.
    if (fMode == psmHorizontal) {
      TRow& r = fRows[fRow];
      std::copy(r.begin() + 1, r.end(), r.begin());
      r[kPoleColumns - 1] = ch;
      return;
    }
    fCol = 0;
    if (fRow == 0)
      fRow = 1;
    else if (fMode == psmOverwrite)
      fRow = 0;
    else
      ScrollUp();
  }
  fRows[fRow][fCol++] = ch;
}

void TPoleEmulator::WriteLine(int row, std::string_view bytes) {
  ClearRow(row);
  std::u16string text = Utf8ToUtf16(SingleByteToUtf8(fCodePage, bytes));
  for (size_t i = 0; i < text.size() && i < kPoleColumns; ++i) fRows[row][i] = text[i];
}

void TPoleEmulator::ClearRow(int row) {
  fRows[row].fill(u' ');
}

void TPoleEmulator::ScrollUp() {
  fRows[0] = fRows[1];
  ClearRow(1);
}

void TPoleEmulator::ScrollDown() {
  fRows[1] = fRows[0];
  ClearRow(0);
}

void TPoleEmulator::CursorLeft() {
  if (fCol >= kPoleColumns) {
    fCol = kPoleColumns - 1;
    return;
  }
  if (fCol > 0) {
    --fCol;
  } else if (fRow == 1) {
    fRow = 0;
    fCol = kPoleColumns - 1;
  } else if (fMode == psmOverwrite) {
    fRow = 1;
    fCol = kPoleColumns - 1;
  }
}

void TPoleEmulator::CursorRight() {
  if (fCol < kPoleColumns - 1) {
    ++fCol;
    return;
  }
  if (fMode == psmHorizontal) {
    fCol = kPoleColumns - 1;
    return;
  }
  fCol = 0;
  if (fRow == 0)
    fRow = 1;
  else if (fMode == psmOverwrite)
    fRow = 0;
  else
    ScrollUp();
}

void TPoleEmulator::CursorDown() {
  fCol = std::min(fCol, kPoleColumns - 1);
  if (fRow == 0)
    fRow = 1;
  else if (fMode == psmVertical)
    ScrollUp();
  else
    fRow = 0;
}

void TPoleEmulator::CursorUp() {
  fCol = std::min(fCol, kPoleColumns - 1);
  if (fRow == 1)
    fRow = 0;
  else if (fMode == psmVertical)
    ScrollDown();
  else
    fRow = 1;
}

void TPoleEmulator::MoveTo(int x, int y) {
  if (x < 1 || x > kPoleColumns || y < 1 || y > kPoleRows) return;
  fRow = y - 1;
  fCol = x - 1;
}
