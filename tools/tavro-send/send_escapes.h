#pragma once
// Text payloads for pole displays: UTF-8 command-line text to Windows-1250 bytes, with
// optional C-style escapes so that any control sequence can be sent.
#include <string>
#include <string_view>
#include <vector>

// Decodes C-style escapes: \a \b \e \f \n \r \t \v \\ \' \" \? \0 and \xHH (one or two hex
// digits). Text between escapes is converted from UTF-8 to Windows-1250; escapes give the
// byte as written. Raises ESendUsage on an unknown escape, a lone trailing backslash or \x
// without a hex digit.
std::string DecodeRawEscapes(std::string_view text);

// The bytes "text" sends: the texts joined with CR LF in Windows-1250 (a single text ends
// with CR LF, so it stays one display line), or with --raw the escape-decoded texts back to
// back.
std::string BuildTextPayload(const std::vector<std::string>& texts, bool raw);
