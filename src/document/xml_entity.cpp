/*
 * Escapes UTF-8 text one decoded unit at a time. For each unit, the mode decides whether it is
 * kept, written as a markup entity or written as a numeric reference, and a validity check turns
 * some references back into kept bytes. XmlEncodeEnt builds a one-off processor after a fast path
 * for plain ASCII.
 */
#include "document/xml_entity.h"

namespace {

enum class TAct { Keep, Markup, CharRef };

bool IsMarkup(char32_t u) {
  return u == '"' || u == '&' || u == '\'' || u == '<' || u == '>';
}

bool InTextSet(char32_t u) {  // the units mode eetXMLText treats
  return u <= 8 || u == 11 || u == 12 || (u >= 14 && u <= 31) || (u >= 127 && u <= 132) ||
         (u >= 134 && u <= 159) || (u >= 0xD800 && u <= 0xDFFF) || u > 0xFFFD;
}

bool IsWsOrAscii(char32_t u) {
  return u == 9 || u == 10 || u == 13 || (u >= 32 && u <= 126);
}

// Decodes one UTF-8 character; an invalid byte stands for itself as a unit of its value
// (so it passes through unchanged or as a reference to that value).
char32_t NextUnit(std::string_view s, size_t& pos, size_t& len) {
  // Bytes that start no sequence, sequences cut off by the end of the text, and bad continuation
  // bytes all give U+FFFD with length 1. A kept unit then copies just that byte, and a referenced
  // one writes 65533.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  len = 1;
  if (b0 < 0x80) return b0;
  int n = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || pos + n > s.size()) return 0xFFFD;
  // The lead byte keeps 7 - n payload bits. For é (C3 A9), n is 2 and cp starts at 0x03, then
  // becomes (0x03 << 6) | 0x29 = 0xE9, which is 233.
  char32_t cp = b0 & (0x7F >> n);
  for (int i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
  }
  len = n;
  return cp;
}

void AppendMarkup(std::string& out, char32_t u, bool names) {
  switch (u) {
    case '"':
      out += names ? "&quot;" : "&#34;";
      break;
    case '&':
      out += names ? "&amp;" : "&#38;";
      break;
    case '\'':
      out += names ? "&apos;" : "&#39;";
      break;
    case '<':
      out += names ? "&lt;" : "&#60;";
      break;
    default:
      out += names ? "&gt;" : "&#62;";
      break;
  }
}

}  // namespace

void TXmlEntityProc::Clear() {
  EncodeEntType = eetXMLTagsAndTextAnsi;
  EncodeEntOpts = {};
  DecodeEntType = detXMLAll;
  DecodeEntOpts = {};
}

std::string TXmlEntityProc::EncodeEnt(std::string_view text) const {
  const TEncodeEntType mode = EncodeEntType;
  if (text.empty() || mode == eetNone) return std::string(text);
  const bool names = EncodeEntOpts.Has(eeoXmlTypesUseNames);
  // When check is set, references for 128 to 159 are held back; the ANSI-safe modes set it, and so
  // does eeoCheckCharIsChar.
  const bool check = mode == eetXMLTagsAndTextAnsi || mode == eetXMLOmniXmlSafe ||
                     EncodeEntOpts.Has(eeoCheckCharIsChar);
  std::string out;
  out.reserve(text.size() + 16);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t len;
    const char32_t u = NextUnit(text, pos, len);
    TAct act = TAct::Keep;
    switch (mode) {
      case eetXMLTags:
        act = IsMarkup(u) ? TAct::Markup : TAct::Keep;
        break;
      case eetXMLText:
        act = InTextSet(u) ? TAct::CharRef : TAct::Keep;
        break;
      case eetXMLTextAnsi:
        act = IsWsOrAscii(u) ? TAct::Keep : TAct::CharRef;
        break;
      case eetXMLTagsAndText:
        act = IsMarkup(u) ? TAct::Markup : InTextSet(u) ? TAct::CharRef : TAct::Keep;
        break;
      case eetXMLTagsAndTextAnsi:
      case eetXMLOmniXmlSafe:
        act = IsMarkup(u) ? TAct::Markup : IsWsOrAscii(u) ? TAct::Keep : TAct::CharRef;
        break;
      case eetXMLText128:
        act = u < 128 ? TAct::Keep : TAct::CharRef;
        break;
      case eetXMLTagAndText128:
        act = IsMarkup(u) ? TAct::Markup : u < 128 ? TAct::Keep : TAct::CharRef;
        break;
      case eetXMLText0_31_NOWHSP:
        act = (u <= 7 || u == 11 || u == 12 || (u >= 14 && u <= 31)) ? TAct::CharRef : TAct::Keep;
        break;
      case eetXMLText0_31_NOWHSP_128:
        act =
            ((u >= 8 && u <= 10) || u == 13 || (u >= 32 && u <= 127)) ? TAct::Keep : TAct::CharRef;
        break;
      case eetXMLCustom:
        act = !CustomSelectsUnit(u) ? TAct::Keep : IsMarkup(u) ? TAct::Markup : TAct::CharRef;
        break;
      default:
        break;
    }
    // A reference is written only for tab, LF, CR, printable ASCII or units from 128 up. Other
    // controls and 127 are copied raw, so eetXMLText keeps byte 1 as it is, and with check set 128
    // to 159 are copied too.
    if (act == TAct::CharRef) {
      const bool valid = (IsWsOrAscii(u) || u >= 128) && !(check && u >= 128 && u <= 159);
      if (!valid) act = TAct::Keep;
    }
    switch (act) {
      case TAct::Keep:
        // Keep copies the source bytes, so multi-byte characters stay in UTF-8 and are not
        // re-encoded.
        out.append(text, pos, len);
        break;
      case TAct::Markup:
        AppendMarkup(out, u, names);
        break;
      case TAct::CharRef:
        out += "&#";
        // In eetXMLTagsAndTextAnsi, é gives &#233; and U+1F600 gives the single reference
        // &#128512;.
        out += std::to_string(static_cast<uint32_t>(u));
        out += ';';
        break;
    }
    pos += len;
  }
  return out;
}

std::string XmlEncodeEnt(std::string_view text, TEncodeEntType mode, TEncodeEntOpts opts) {
  if (mode == eetXMLTagsAndTextAnsi && opts.Empty()) {
    // Fast path for the common case: plain ASCII without markup passes unchanged.
    bool plain = true;
    // For such input the full pass would keep every byte anyway, because low control bytes fail
    // the reference check, so returning the text unchanged gives the same result.
    for (char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (u >= 127 || IsMarkup(u)) {
        plain = false;
        break;
      }
    }
    if (plain) return std::string(text);
  }
  TXmlEntityProc proc;
  proc.EncodeEntType = mode;
  proc.EncodeEntOpts = opts;
  return proc.EncodeEnt(text);
}
