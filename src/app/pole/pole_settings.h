#pragma once
// Settings of the pole-display inputs: the serial port ([Serial]) and the command set of raw
// text from the network ([Settings] PoleEmulation).
#include "app/pole/pole_emulator.h"
#include "infra/text/single_byte_code_pages.h"
#include "net/serial_port_reader.h"

class TMemIniFileRQ;

struct TPoleSettings {
  // [Settings] PoleEmulation: raw text over UDP/TCP; none keeps the plain pole-text rules.
  TPoleEmulation NetworkEmulation = pemNone;
  // [Serial] Port (empty = off), Baud, DataBits, Parity, StopBits.
  TSerialPortOptions Serial;
  // [Serial] Emulation.
  TPoleEmulation SerialEmulation = pemAuto;
  // [Serial] CodePage: characters of both emulated inputs.
  TSingleByteCodePage CodePage = sbcpWindows1250;
  bool operator==(const TPoleSettings&) const = default;
};

// Reads the keys; a value that cannot be used is logged and its default taken.
void LoadPoleSettings(const TMemIniFileRQ& ini, TPoleSettings& s);
// Writes a key only where its value differs from what the file holds (or, for a missing
// key, from the default), so hand-written spellings survive.
void SavePoleSettings(TMemIniFileRQ& ini, const TPoleSettings& s);

// Parsers of the [Serial] values; nullopt for a value that cannot be used.
std::optional<TSerialParity> SerialParityFromName(std::string_view text);
std::optional<TSerialStopBits> SerialStopBitsFromName(std::string_view text);
std::string_view SerialParityName(TSerialParity p);
std::string_view SerialStopBitsName(TSerialStopBits s);
