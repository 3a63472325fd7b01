#pragma once
// Text encodings of ini files: detecting a file's encoding from its byte order mark, decoding
// its bytes to UTF-8 and encoding UTF-8 text back. Also the ini files' exception classes.
#include <string>
#include <string_view>

#include "infra/errors/exception_base.h"

// Reading (undecodable bytes, unreadable file) and writing failures of ini files.
TAVRO_EXCEPTION_CLASS(EIniFileError, ERQBase);
TAVRO_EXCEPTION_CLASS(EIniReadError, EIniFileError);
TAVRO_EXCEPTION_CLASS(EIniWriteError, EIniFileError);

// Text encodings of an ini file. The Unicode ones are written with their byte order mark,
// except ieUtf8NoBom; ieUnknown means "not known yet" (detect on reading, Windows-1250 on
// writing).
enum class TIniEncoding { ieUnknown, ieAnsi, ieUtf8, ieUtf8NoBom, ieUtf16LE, ieUtf16BE };

// Decodes file bytes to UTF-8. With ieUnknown the byte order mark decides (none ->
// Windows-1250) and `detected` receives the encoding found. Raises EIniReadError on bytes
// that do not decode (broken UTF-8 or UTF-16).
std::string DecodeIniBytes(std::string_view bytes, TIniEncoding encoding, TIniEncoding* detected);
// Encodes UTF-8 text for a file, with the byte order mark of the encoding.
std::string EncodeIniText(std::string_view text, TIniEncoding encoding);
