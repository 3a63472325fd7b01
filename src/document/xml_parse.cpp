/*
 * Parses a UTF-8 document text into a pugixml tree with stricter checks than pugixml makes, and
 * provides the lookups the rest of the document layer reads it with. XmlParseText works in a fixed
 * order. A non-Unicode encoding declaration first narrows the text to the characters that encoding
 * holds. CheckCharacters then refuses forbidden control characters and character references.
 * pugixml parses the text as a fragment, and the top level is checked for a single element and
 * blank text. The lookups compare names without regard to ASCII case, except XmlFindAttrib.
 * XmlNodePath walks backslash-separated segments with optional attribute conditions.
 */
#include "document/xml_parse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

constexpr const char* kEntityMsg = "Xml obsahuje nepovolené entity (0-8,11-12,14-31,127)";
constexpr const char* kFirstCharMsg = "Xml začíná nepovoleným znakem (0-8,11-12,14-31)";
constexpr const char* kBadCharRef = "Invalid Unicode character value for this platform.";

// The XML character range is TAB, LF, CR and everything from 0x20 upward, leaving out the
// surrogate range, 0xFFFE and 0xFFFF; 0x110000 and above are false.
bool IsXmlChar(uint32_t c) {
  return c == 9 || c == 10 || c == 13 || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

[[noreturn]] void ThrowEntity(const char* reason) {
  throw EXmlParseExceptionEntity(std::string(kEntityMsg) + "\r\n" + reason);
}

// Candidate bytes for the scalar scans are control bytes other than TAB, LF and CR, plus '<' and
// '&'; NeedsCheck then decides, so "<a" and "&amp;" are candidates that are passed over.
constexpr std::array<bool, 256> MakeSpecial() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = c != 9 && c != 10 && c != 13;
  t['<'] = t['&'] = true;
  return t;
}
constexpr auto kSpecial = MakeSpecial();

// Whether the byte at s[k] starts something CheckCharacters looks into: a control character
// other than TAB, LF, CR; "<!" or "<?" (comment, CDATA, declaration); "&#" (a reference).
// Plain tags and named entities are passed over.
bool NeedsCheck(const char* s, size_t k, size_t n) {
  const char c = s[k];
  if (c == '<') return k + 1 < n && (s[k + 1] == '!' || s[k + 1] == '?');
  if (c == '&') return k + 1 < n && s[k + 1] == '#';
  return c != '\t' && c != '\n' && c != '\r';
}

#if defined(__SSE2__)
// First position at or after i that NeedsCheck; n when none. Sixteen bytes a time, exact;
// the '<', '&' and line breaks of a block are judged from its mask without loading the block
// again, as a document has a tag every few dozen bytes and the Base64 texts a line break.
size_t SkipPlain(const char* s, size_t i, size_t n) {
  // SSE2 compares bytes only as signed values. Flipping the top bit maps unsigned order onto
  // signed order, so byte 0x1F becomes 0x9F, below 0xA0, and counts as a control character. Byte
  // 0x20 and every byte from 0x80 upward do not count.
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i below20 = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
  const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i ctrl = _mm_cmplt_epi8(_mm_xor_si128(v, bias), below20);
    const __m128i hit =
        _mm_or_si128(ctrl, _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)));
    // Each set bit is a candidate; mask &= mask - 1 clears the lowest, so the candidates are
    // judged in order and the first one that NeedsCheck is returned.
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask; mask &= mask - 1) {
      const size_t k = i + static_cast<size_t>(__builtin_ctz(mask));
      if (NeedsCheck(s, k, n)) return k;
    }
  }
  for (; i < n; ++i)
    if (kSpecial[static_cast<unsigned char>(s[i])] && NeedsCheck(s, i, n)) return i;
  return n;
}
#else
// Whether 8 bytes may hold a control character, '<' or '&' (false positives are fine).
bool WordMaybeSpecial(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  uint64_t w;
  std::memcpy(&w, p, 8);
  // Per-byte borrow test: the top bit is set for each byte below 0x20 whose own top bit is clear.
  // A borrow can also mark a higher byte, which is the false positive the byte scan sorts out. The
  // XOR zero tests below find '<' and '&' the same way.
  const uint64_t below20 = (w - kOnes * 0x20) & ~w & kHighs;
  const uint64_t lt = w ^ (kOnes * '<'), amp = w ^ (kOnes * '&');
  const uint64_t eq = ((lt - kOnes) & ~lt & kHighs) | ((amp - kOnes) & ~amp & kHighs);
  return (below20 | eq) != 0;
}

size_t SkipPlain(const char* s, size_t i, size_t n) {
  for (;;) {
    while (i + 8 <= n && !WordMaybeSpecial(s + i)) i += 8;
    // A flagged word is scanned byte by byte. When none of its bytes needs checking, as with a
    // word whose only candidate is a TAB, i has moved past the word and the word skip resumes.
    const size_t lim = std::min(n, i + 8);
    for (; i < lim; ++i)
      if (kSpecial[static_cast<unsigned char>(s[i])] && NeedsCheck(s, i, n)) return i;
    if (i >= n) return n;
  }
}
#endif

// The parser we use accepts what a validating one refuses: raw forbidden control
// characters and references to characters XML does not allow. Check those first, outside
// comments, CDATA and processing instructions (where references are plain text).
void CheckCharacters(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  // Sets i just past the first end marker at or after i; the caller then rescans the span it
  // skipped.
  auto skipTo = [&](std::string_view end) {
    const size_t p = s.find(end, i);
    // Unterminated sections are left to the parser's own error.
    i = p == std::string_view::npos ? n : p + end.size();
  };
  while (i < n) {
    // Skip the plain bytes quickly: only control characters, "<!", "<?" and "&#" matter.
    i = SkipPlain(s.data(), i, n);
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(s[i]);
    // SkipPlain stops only at a raw control character, "<!", "<?" or "&#", so this test handles
    // the control-character case.
    if (c < 0x20 && c != 9 && c != 10 && c != 13)
      throw EXmlParseException("An invalid character was found in text content.");
    if (c == '<' && i + 1 < n && (s[i + 1] == '!' || s[i + 1] == '?')) {
      if (s.compare(i, 4, "<!--") == 0) {
        const size_t start = i;
        skipTo("-->");
        // Inside a comment, references are plain text, so only raw control characters are refused;
        // the scanned span includes both delimiters.
        for (size_t k = start; k < i; ++k) {
          const auto d = static_cast<unsigned char>(s[k]);
          if (d < 0x20 && d != 9 && d != 10 && d != 13)
            throw EXmlParseException("An invalid character was found in text content.");
        }
        continue;
      }
      // Other "<!" forms, such as a DOCTYPE, fall through to the step past '<', and scanning
      // resumes inside them.
      if (s.compare(i, 9, "<![CDATA[") == 0 || s.compare(i, 2, "<?") == 0) {
        const size_t start = i;
        skipTo(s[i + 1] == '?' ? "?>" : "]]>");
        for (size_t k = start; k < i; ++k) {
          const auto d = static_cast<unsigned char>(s[k]);
          if (d < 0x20 && d != 9 && d != 10 && d != 13)
            throw EXmlParseException("An invalid character was found in text content.");
        }
        continue;
      }
    } else if (c == '&' && i + 1 < n && s[i + 1] == '#') {
      size_t k = i + 2;
      // Only a lowercase 'x' marks hex: "&#X41;" reads no digits and is refused as lacking its
      // semicolon.
      const bool hex = k < n && s[k] == 'x';
      if (hex) ++k;
      uint64_t v = 0;
      size_t digits = 0;
      while (k < n) {
        const char d = s[k];
        const int dv = hex ? HexDigitValue(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
        if (dv < 0) break;
        // Accumulation stops once the value passes 0x10FFFF, so any run of digits stays within
        // uint64_t while each digit is still counted.
        if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + dv;
        ++digits;
        ++k;
      }
      if (digits == 0 || k >= n || s[k] != ';')
        throw EXmlParseException("A semi colon character was expected.");
      // Oversized values are clamped to 0x110000 before the 32-bit cast, so a long reference
      // cannot wrap into the valid range; "&#x110000;" and "&#0;" both raise the entity exception.
      if (!IsXmlChar(static_cast<uint32_t>(v > 0x10FFFF ? 0x110000 : v))) ThrowEntity(kBadCharRef);
      i = k + 1;
      continue;
    }
    ++i;
  }
}

// Value of encoding="…" in a leading declaration, or "" when none.
std::string DeclaredEncoding(std::string_view s) {
  // Looked for only when the text opens with "<?xml", after an optional UTF-8 byte order mark. The
  // first "encoding" inside the declaration is used, so <?xml version="1.0"
  // encoding='windows-1250'?> gives windows-1250.
  size_t p = 0;
  if (s.substr(0, 3) == "\xEF\xBB\xBF") p = 3;
  if (s.compare(p, 5, "<?xml") != 0) return {};
  const size_t end = s.find("?>", p);
  if (end == std::string_view::npos) return {};
  const std::string_view decl = s.substr(p, end - p);
  const size_t e = decl.find("encoding");
  if (e == std::string_view::npos) return {};
  size_t q = e + 8;
  while (q < decl.size() && (decl[q] == ' ' || decl[q] == '=' || decl[q] == '\t')) ++q;
  if (q >= decl.size() || (decl[q] != '"' && decl[q] != '\'')) return {};
  const size_t close = decl.find(decl[q], q + 1);
  if (close == std::string_view::npos) return {};
  return std::string(decl.substr(q + 1, close - q - 1));
}

// Characters beyond what the declared single-byte encoding holds become '?', as converting
// the text to the declared encoding's bytes does.
std::string LimitToCodeUnits(std::string_view text, char32_t maxCp) {
  const std::u16string u = Utf8ToUtf16(text);
  std::u16string out;
  out.reserve(u.size());
  for (size_t i = 0; i < u.size(); ++i) {
    char16_t c = u[i];
    // A high surrogate with a following unit takes that unit with it, so a pair such as U+1F600
    // yields one '?', not two.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size()) ++i;  // one '?' per character
    // Lone surrogates become '?' as well; with maxCp 0xFF, U+017D becomes '?' while U+00E9 stays.
    out += (c > maxCp || (c >= 0xD800 && c <= 0xDFFF)) ? u'?' : c;
  }
  return Utf16ToUtf8(out);
}

bool IsUnicodeName(const std::string& encoding) {
  const std::string e = AsciiLower(encoding);
  // A text with no declared encoding counts as Unicode, so it is parsed as the UTF-8 it already
  // is.
  return e.empty() || e.rfind("utf-16", 0) == 0 || e == "utf-8" || e == "utf8" || e == "unicode";
}

std::string ConvertForDeclaration(std::string_view text, const std::string& encoding) {
  const std::string e = AsciiLower(encoding);
  if (e == "iso-8859-1" || e == "latin1" || e == "iso_8859-1" || e == "l1")
    return LimitToCodeUnits(text, 0xFF);
  if (e == "us-ascii" || e == "ascii") return LimitToCodeUnits(text, 0x7F);
  // windows-1250, and every name we do not know, is the system code page.
  return Cp1250ToUtf8(Utf8ToCp1250(text));
}

bool IsXmlBlank(std::string_view s) {
  for (char c : s)
    if (!IsAsciiBlank(c)) return false;
  return true;
}

}  // namespace

std::unique_ptr<pugi::xml_document> XmlParseText(std::string_view text, TXmlLoadOptions opts) {
  // Only this option makes an empty text an error; without it, parsing goes on.
  if (text.empty() && opts.Has(xloEmptyException)) throw ERQBase("Xml Doc Is Empty");
  const std::string encoding = DeclaredEncoding(text);
  std::string converted;
  // converted lives in this scope because text is rebound to it and must stay valid until
  // load_buffer has read it.
  if (!IsUnicodeName(encoding)) {
    converted = ConvertForDeclaration(text, encoding);
    text = converted;
  }
  // This check runs before parsing, so its errors are raised in place of any the parser would give
  // for the same text.
  CheckCharacters(text);
  auto doc = std::make_unique<pugi::xml_document>();
  unsigned flags =
      pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;
  if (opts.Has(xloPreserveWhiteSpace)) flags |= pugi::parse_ws_pcdata;
  const pugi::xml_parse_result res =
      doc->load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
  if (!res) {
    // An unrecognized tag is reported as a bad first character, with the parser's description
    // after the fixed message.
    if (res.status == pugi::status_unrecognized_tag)
      throw EXmlParseExceptionFirstCharBad(std::string(kFirstCharMsg) + "\r\n" + res.description());
    throw EXmlParseException(res.description());
  }
  // Parsed as a fragment so that what the parser would silently drop at the top level
  // (text, a second root) is seen and refused like a strict parser does.
  int elements = 0;
  // "<a/><b/>" fails on the second element and "<a/>x" fails on the text; blank text, comments and
  // declarations pass.
  for (pugi::xml_node n = doc->first_child(); n; n = n.next_sibling()) {
    switch (n.type()) {
      case pugi::node_element:
        if (++elements > 1) throw EXmlParseException("Only one top level element is allowed.");
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        if (!IsXmlBlank(n.value()))
          throw EXmlParseException("Invalid at the top level of the document.");
        break;
      default:
        break;
    }
  }
  return doc;
}

pugi::xml_node XmlDocumentElement(const pugi::xml_document& doc) {
  // Skips any leading declaration, comment or blank text; a document without an element gives an
  // empty node.
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

std::string XmlNodeText(pugi::xml_node node, std::string_view def) {
  switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_pi:
    case pugi::node_comment:
      return node.value();
    case pugi::node_element: {
      const pugi::xml_node child = node.first_child();
      // An element without children, or with more than one (such as mixed text and elements),
      // gives def.
      if (!child || child.next_sibling()) break;
      if (child.type() == pugi::node_cdata) return child.value();
      if (child.type() != pugi::node_pcdata) break;
      const std::string_view v = child.value();
      size_t lf = v.find('\n');
      // A text "a", LF, "b" comes out as "a", CR LF, "b"; a text without LF is returned as is.
      if (lf == std::string_view::npos) return std::string(v);
      std::string out;
      out.reserve(v.size() + 16);
      size_t from = 0;
      while (lf != std::string_view::npos) {
        out.append(v, from, lf - from);
        out += "\r\n";
        from = lf + 1;
        lf = v.find('\n', from);
      }
      out.append(v, from);
      return out;
    }
    default:
      break;
  }
  return std::string(def);
}

// Walks both strings until wanted ends. A shorter name hits its terminator and fails, and a longer
// one fails the final check, so "Items" does not match "item". Only A to Z are folded.
bool NameIEquals(const char* name, std::string_view wanted) {
  for (char w : wanted) {
    char c = *name++;
    if (c == 0) return false;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (w >= 'A' && w <= 'Z') w = static_cast<char>(w + 32);
    if (c != w) return false;
  }
  return *name == 0;
}

pugi::xml_node XmlFindChild(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element && NameIEquals(n.name(), name)) return n;
  return {};
}

pugi::xml_attribute XmlFindAttribI(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (NameIEquals(a.name(), name)) return a;
  return {};
}

pugi::xml_attribute XmlFindAttrib(pugi::xml_node node, std::string_view name) {
  // Compared in place: a string_view of each name would measure it first.
  auto equals = [&](const char* n) {
    // Exact bytes; the terminator checks keep "a" from matching "ab" or "abc".
    for (char w : name)
      if (*n == 0 || *n++ != w) return false;
    return *n == 0;
  };
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (equals(a.name())) return a;
  return {};
}

std::string StrAttribFromNodeDef(pugi::xml_node node, std::string_view name, std::string_view def) {
  const pugi::xml_attribute a = XmlFindAttribI(node, name);
  // An attribute that is present but empty gives "", not def.
  return a ? std::string(a.value()) : std::string(def);
}

bool StrAttribFromNodeEx(pugi::xml_node node, std::string_view name, std::string& result) {
  const pugi::xml_attribute a = XmlFindAttribI(node, name);
  // result is left untouched when the attribute is missing.
  if (!a) return false;
  result = a.value();
  return true;
}

std::string StrFromChildNode(pugi::xml_node node, std::string_view name, std::string_view def) {
  const pugi::xml_node child = XmlFindChild(node, name);
  // Only the first child of that name is read; if its text falls back to def, later children of
  // the same name are not tried.
  return child ? XmlNodeText(child, def) : std::string(def);
}

namespace {

// Resolves the references mode 1 escaping puts into path condition values.
std::string UnescapePathValue(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '&') {
      // Recognises only the five named forms and their decimal references. Anything else, such as
      // "&#x22;", is copied literally, '&' included, so "a&quot;b" gives a"b.
      const size_t semi = v.find(';', i);
      if (semi != std::string_view::npos) {
        const std::string_view ref = v.substr(i + 1, semi - i - 1);
        char c = 0;
        if (ref == "quot" || ref == "#34")
          c = '"';
        else if (ref == "amp" || ref == "#38")
          c = '&';
        else if (ref == "apos" || ref == "#39")
          c = '\'';
        else if (ref == "lt" || ref == "#60")
          c = '<';
        else if (ref == "gt" || ref == "#62")
          c = '>';
        if (c) {
          out += c;
          i = semi;
          continue;
        }
      }
    }
    out += v[i];
  }
  return out;
}

bool ConditionsHold(pugi::xml_node n, std::string_view conds) {
  size_t pos = 0;
  // An empty condition text holds for any element. For ID="5";Type=x, both attributes must exist
  // under exact names and equal 5 and x without regard to ASCII case.
  while (pos < conds.size()) {
    // attr="value"; the value may hold ';' only inside quotes
    const size_t eq = conds.find('=', pos);
    if (eq == std::string_view::npos) return false;
    const std::string_view attr = TrimControl(conds.substr(pos, eq - pos));
    size_t q = eq + 1;
    std::string_view value;
    size_t next;
    if (q < conds.size() && conds[q] == '"') {
      const size_t close = conds.find('"', q + 1);
      if (close == std::string_view::npos) return false;
      value = conds.substr(q + 1, close - q - 1);
      // Anything between the closing quote and the next ';' is ignored.
      next = conds.find(';', close);
    } else {
      next = conds.find(';', q);
      value = conds.substr(q, next == std::string_view::npos ? std::string_view::npos : next - q);
    }
    const pugi::xml_attribute a = XmlFindAttrib(n, attr);
    if (!a || !AsciiIEquals(a.value(), UnescapePathValue(value))) return false;
    // A trailing ';' leaves pos at the end, which ends the loop with success.
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  return true;
}

}  // namespace

pugi::xml_node XmlNodePath(pugi::xml_node start, std::string_view path) {
  pugi::xml_node cur = start;
  size_t pos = 0;
  // pos may reach path.size() so that a trailing segment is read; setting pos past the end stops
  // the loop, as does a null cur, which is then returned.
  while (cur && pos <= path.size()) {
    size_t sep = path.find('\\', pos);
    const std::string_view seg =
        path.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos);
    pos = sep == std::string_view::npos ? path.size() + 1 : sep + 1;
    // Empty segments from a leading, trailing or doubled separator are skipped.
    if (seg.empty()) continue;
    if (seg == ".") continue;
    // The step segments move to any node type, so "*" may land on a text or comment node; a name
    // segment looks only at element children.
    if (seg == "..")
      cur = cur.parent();
    else if (seg == "*")
      cur = cur.first_child();
    else if (seg == "*-")
      cur = cur.last_child();
    else if (seg == "+")
      cur = cur.next_sibling();
    else if (seg == "-")
      cur = cur.previous_sibling();
    else {
      // For Doc\Item|code="A"\.. the walk finds the first Doc element, then its first Item child
      // whose code is A, then goes back to Doc. "Item|" has empty conditions and matches the first
      // Item.
      const size_t bar = seg.find('|');
      const std::string_view name = seg.substr(0, bar);
      const std::string_view conds =
          bar == std::string_view::npos ? std::string_view() : seg.substr(bar + 1);
      pugi::xml_node found;
      for (pugi::xml_node n = cur.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && NameIEquals(n.name(), name) &&
            ConditionsHold(n, conds)) {
          found = n;
          break;
        }
      }
      cur = found;
    }
  }
  return cur;
}

bool TryParseInt32(std::string_view text, int32_t& value) {
  // One '+' is dropped because from_chars refuses it. "++5" still fails and "-5" reads as -5.
  // Overflow or trailing characters fail and leave value untouched.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '+') return false;
  int32_t v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  value = v;
  return true;
}

int32_t XmlAttribUInt32(pugi::xml_node node, std::string_view name) {
  const pugi::xml_attribute a = XmlFindAttrib(node, name);
  if (!a) return 0;
  const std::string_view t = a.value();
  if (t.empty()) return 0;
  uint32_t v = 0;
  // Only digits pass, so "-1" and " 5" give 0. Above 4294967295 from_chars fails and gives 0, and
  // "4294967295" itself comes back as -1.
  for (char c : t)
    if (c < '0' || c > '9') return 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return 0;
  return static_cast<int32_t>(v);
}
