// Pole-display input: the plain pole-text rules the controller applies to text that is no
// document, and the CD5220/Epson emulator fed the same bytes in pieces. The first byte
// picks the command set, the code page and where the stream is cut; time moves on between
// the pieces so scrolling, blinking and the self-test run too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/pole/pole_emulator.h"
#include "app/pole/pole_inputs.h"
#include "app/pole/pole_text.h"
#include "fuzz_support.h"
#include "infra/text/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string_view bytes = fuzz::AsText(data + 1, size - 1);

  const TPoleTextLines lines = DecodePoleText(bytes);
  if (!IsValidUtf8(lines.Line1) || !IsValidUtf8(lines.Line2)) std::abort();
  (void)PoleTextDisplayText(lines);

  static constexpr TPoleEmulation kSets[] = {pemAuto, pemCd5220, pemEpson, pemNone};
  static constexpr TSingleByteCodePage kPages[] = {sbcpWindows1250, sbcpCp437, sbcpCp852};
  TPoleEmulator emu(kSets[mode & 3], kPages[(mode >> 2) % 3]);
  const size_t piece = 1 + (mode >> 4);  // 1..16 bytes a read
  int64_t now = 1000;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    emu.Feed(bytes.substr(at, piece), now);
    now += 37;
    emu.Tick(now);
  }
  for (int i = 0; i < 8 && emu.Animating(); ++i) {
    now += kPoleSelfTestMs / 3;
    emu.Tick(now);
  }
  const TPoleScreen screen = emu.Screen();
  if (!IsValidUtf8(screen.Line1) || !IsValidUtf8(screen.Line2)) std::abort();
  if (Utf16Length(screen.Line1) > kPoleColumns || Utf16Length(screen.Line2) > kPoleColumns)
    std::abort();
  if (screen.Brightness < 1 || screen.Brightness > kPoleMaxBrightness) std::abort();
  if (emu.CursorRow() < 0 || emu.CursorRow() >= kPoleRows || emu.CursorColumn() < 0 ||
      emu.CursorColumn() > kPoleColumns)
    std::abort();
  (void)PoleScreenText(screen);
  (void)PoleBrightnessPercent(screen.Brightness);
  return 0;
}
