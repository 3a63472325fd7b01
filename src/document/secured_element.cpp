#include "document/secured_element.h"

#include <array>
#include <bit>
#include <chrono>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TAVRO_AVX2_PATH 1
#endif

#include "document/xml_parse.h"
#include "document/xml_text.h"
#include "infra/secure/scramble.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

static_assert(std::endian::native == std::endian::little, "word loads assume little-endian");

namespace {

// CRC-32 (IEEE, reflected 0xEDB88320, as zlib's crc32) eight bytes a step: the seed is taken
// for every document, and the byte-at-a-time chain was a tenth of the decode.
using TCrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr TCrcTables MakeCrcTables() {
  TCrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}
constexpr TCrcTables kCrc = MakeCrcTables();

// Continues a CRC over p[0..n) (pre/post inversion left to the caller).
uint32_t CrcRun(uint32_t crc, const uint8_t* p, size_t n) {
  for (; n >= 8; p += 8, n -= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= crc;
    crc = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^
          kCrc[4][lo >> 24] ^ kCrc[3][hi & 0xFF] ^ kCrc[2][(hi >> 8) & 0xFF] ^
          kCrc[1][(hi >> 16) & 0xFF] ^ kCrc[0][hi >> 24];
  }
  for (; n > 0; ++p, --n) crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

// The first blank at or after p, or end. The 76-character lines were searched a character at
// a time, which cost more than their CRC.
const char* NextBlank(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i sp = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sp), _mm_cmpeq_epi8(v, tab)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (const int mask = _mm_movemask_epi8(hit))
      return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p < end && !IsAsciiBlank(*p)) ++p;
  return p;
}

}  // namespace

uint32_t SecuredElementSeed(std::string_view part1Text) {
  // Whitespace never counts, so line breaks do not change the seed: the CRC runs over the
  // stretches between blanks (the 76-character lines) without copying them.
  uint32_t crc = 0xFFFFFFFFu;
  const char* p = part1Text.data();
  const char* const end = p + part1Text.size();
  while (p < end) {
    while (p < end && IsAsciiBlank(*p)) ++p;
    const char* run = p;
    p = NextBlank(p, end);
    crc = CrcRun(crc, reinterpret_cast<const uint8_t*>(run), static_cast<size_t>(p - run));
  }
  return crc ^ 0xFFFFFFFFu;
}

TSecuredElementCoder::TSecuredElementCoder()
    : fSeed(static_cast<uint32_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

std::string TSecuredElementCoder::MakePart1() {
  std::string key(255, '\0');
  auto* p = reinterpret_cast<uint8_t*>(key.data());
  if (fRandom) {
    fRandom(p, key.size());
  } else {
    // Seeded at creation, built on first use: readers never pay for it.
    if (!fGen) fGen.emplace(fSeed);
    std::uniform_int_distribution<int> dist(0, 254);
    for (auto& b : key) b = static_cast<char>(dist(*fGen));
  }
  return Base64EncodeLines(key);
}

bool TSecuredElementCoder::Encode(std::string_view payload, std::string_view typeName,
                                  std::string& element) {
  return SecuredElementEncodeWithPart1(payload, typeName, MakePart1(), element);
}

bool SecuredElementEncodeWithPart1(std::string_view payload, std::string_view typeName,
                                   std::string_view part1Text, std::string& element) {
  std::string bytes = Utf8ToCp1250(payload);
  if (bytes.empty()) return false;
  XorCardScramble(bytes, SecuredElementSeed(part1Text), TScrambleDirection::sdEncode);
  const std::string inner =
      XmlTagEnc("part1", part1Text) + XmlTagEnc("part2", Base64EncodeLines(bytes));
  element = XmlTagRaw("data", inner, XmlAttrib("type", typeName));
  return true;
}

namespace {

// Base64 alphabet values; 0x80 marks every other character (skipped by the lenient rule).
constexpr std::array<uint8_t, 256> MakeBase64Values() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = 0x80;
  const char* alpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(alpha[i])] = i;
  return t;
}
constexpr auto kBase64Values = MakeBase64Values();

// The same values already at their place in a group's 24 bits (first character highest),
// one table per place; bit 31 marks the characters outside the alphabet. A whole group is
// then three ORs and one test.
using TBase64Placed = std::array<std::array<uint32_t, 256>, 4>;
constexpr TBase64Placed MakeBase64Placed() {
  TBase64Placed t{};
  for (size_t place = 0; place < 4; ++place)
    for (size_t c = 0; c < 256; ++c)
      t[place][c] =
          kBase64Values[c] & 0x80 ? 0x80000000u : uint32_t{kBase64Values[c]} << (18 - 6 * place);
  return t;
}
constexpr auto kBase64Placed = MakeBase64Placed();

// XorCardScramble's key stream, eight bytes at a time: card i covers bytes i..i+3, so eight
// positions take their own eight cards shifted in and the spill of the three before them.
// The bytes after the last whole eight come from Tail(), one at a time.
constexpr uint32_t kCardM = kXorCardMultiplier;
constexpr uint32_t kCardM8 = kCardM * kCardM * kCardM * kCardM * kCardM * kCardM * kCardM * kCardM;

struct TCardKeyTail {
  uint32_t c, p1, p2, p3;  // card i and the three before it
  uint8_t Next() {
    const auto key = static_cast<uint8_t>(c ^ (p1 >> 8) ^ (p2 >> 16) ^ (p3 >> 24));
    p3 = p2;
    p2 = p1;
    p1 = c;
    c *= kCardM;
    return key;
  }
};

class TCardKeyStream {
 public:
  explicit TCardKeyStream(uint32_t card)
      : c0(card),
        c1(c0 * kCardM),
        c2(c1 * kCardM),
        c3(c2 * kCardM),
        c4(c3 * kCardM),
        c5(c4 * kCardM),
        c6(c5 * kCardM),
        c7(c6 * kCardM) {}
  // Spelled out (no arrays, no loops) so that the cards stay in registers at -O2 too.
  uint64_t Next8() {
    using U = uint64_t;
    const uint64_t key = (p1 >> 8) ^ (p2 >> 16) ^ (p3 >> 24) ^ U { c0 } ^ (U{c1} << 8) ^
                         (U{c2} << 16) ^ (U{c3} << 24) ^ (U{c4} << 32) ^ (U{c5} << 40) ^
                         (U{c6} << 48) ^ (U{c7} << 56);
    p1 = c7;
    p2 = c6;
    p3 = c5;
    c0 *= kCardM8;
    c1 *= kCardM8;
    c2 *= kCardM8;
    c3 *= kCardM8;
    c4 *= kCardM8;
    c5 *= kCardM8;
    c6 *= kCardM8;
    c7 *= kCardM8;
    return key;
  }
  TCardKeyTail Tail() const { return {c0, p1, p2, p3}; }

 private:
  uint32_t c0, c1, c2, c3, c4, c5, c6, c7;  // cards i..i+7
  uint32_t p1 = 0, p2 = 0, p3 = 0;          // cards i-1, i-2, i-3
};

#if defined(TAVRO_AVX2_PATH)
// Sixteen key bytes a step where the processor has AVX2 (picked at run time): cards i, i+4,
// i+8, i+12 share a register, one 64-bit lane each, so four multiplies advance all sixteen.
// Only a lane's low 32 bits are ever read: the products' high halves are left where they fall.
#define TAVRO_TARGET_AVX2 __attribute__((target("avx2")))
class TCardKeyStream16 {
 public:
  TAVRO_TARGET_AVX2 explicit TCardKeyStream16(uint32_t card) {
    uint32_t c[16];
    c[0] = card;
    for (int k = 1; k < 16; ++k) c[k] = c[k - 1] * kCardM;
    v0 = _mm256_set_epi64x(c[12], c[8], c[4], c[0]);
    v1 = _mm256_set_epi64x(c[13], c[9], c[5], c[1]);
    v2 = _mm256_set_epi64x(c[14], c[10], c[6], c[2]);
    v3 = _mm256_set_epi64x(c[15], c[11], c[7], c[3]);
    r1 = r2 = r3 = _mm256_setzero_si256();
  }
  TAVRO_TARGET_AVX2 __m128i Next16() {
    // Lanes moved up one; the bottom lane then takes the previous step's top lane, so that
    // m1 = [card i-1, i+3, i+7, i+11], m2 = [i-2, i+2, ...], m3 = [i-3, i+1, ...].
    const __m256i u1 = _mm256_permute4x64_epi64(v1, _MM_SHUFFLE(2, 1, 0, 3));
    const __m256i u2 = _mm256_permute4x64_epi64(v2, _MM_SHUFFLE(2, 1, 0, 3));
    const __m256i u3 = _mm256_permute4x64_epi64(v3, _MM_SHUFFLE(2, 1, 0, 3));
    const __m256i m1 = _mm256_blend_epi32(u3, r3, 0x03);
    const __m256i m2 = _mm256_blend_epi32(u2, r2, 0x03);
    const __m256i m3 = _mm256_blend_epi32(u1, r1, 0x03);
    __m256i k = _mm256_xor_si256(v0, _mm256_slli_epi32(v1, 8));
    k = _mm256_xor_si256(k, _mm256_xor_si256(_mm256_slli_epi32(v2, 16), _mm256_slli_epi32(v3, 24)));
    k = _mm256_xor_si256(k, _mm256_xor_si256(_mm256_srli_epi32(m1, 8), _mm256_srli_epi32(m2, 16)));
    k = _mm256_xor_si256(k, _mm256_srli_epi32(m3, 24));
    r1 = u1;
    r2 = u2;
    r3 = u3;
    const __m256i m16 = _mm256_set1_epi64x(kCardM8 * kCardM8);
    v0 = _mm256_mul_epu32(v0, m16);
    v1 = _mm256_mul_epu32(v1, m16);
    v2 = _mm256_mul_epu32(v2, m16);
    v3 = _mm256_mul_epu32(v3, m16);
    // The lanes' low 32 bits in order: key bytes 0..15.
    const __m256i low = _mm256_permutevar8x32_epi32(k, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    return _mm256_castsi256_si128(low);
  }
  TAVRO_TARGET_AVX2 TCardKeyTail Tail() const {
    return {static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v0))),
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(r3))),
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(r2))),
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(r1)))};
  }

 private:
  __m256i v0, v1, v2, v3;  // cards [i, i+4, i+8, i+12], [i+1, ...], [i+2, ...], [i+3, ...]
  __m256i r1, r2, r3;      // the previous step's u1..u3 (bottom lanes: cards i-3, i-2, i-1)
};

// Both passes sixteen bytes a step; whether every byte of the result is below 0x80.
TAVRO_TARGET_AVX2 bool UnscrambleAvx2(uint8_t* d, size_t n, uint32_t first, uint32_t card,
                                      uint8_t* o) {
  TCardKeyStream16 k1(first);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    auto* p = reinterpret_cast<__m128i*>(d + i);
    _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), k1.Next16()));
  }
  for (TCardKeyTail t = k1.Tail(); i < n; ++i) d[i] ^= t.Next();
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  __m128i high = _mm_setzero_si128();
  TCardKeyStream16 k2(card);
  size_t q = 0;
  for (; q + 16 <= n; q += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + n - 16 - q));
    const __m128i w = _mm_xor_si128(_mm_shuffle_epi8(x, reverse), k2.Next16());
    high = _mm_or_si128(high, w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + q), w);
  }
  uint8_t tailHigh = 0;
  for (TCardKeyTail t = k2.Tail(); q < n; ++q) {
    o[q] = d[n - 1 - q] ^ t.Next();
    tailHigh |= o[q];
  }
  return _mm_movemask_epi8(high) == 0 && (tailHigh & 0x80) == 0;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

uint64_t Load64(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
void Store64(uint8_t* p, uint64_t w) {
  std::memcpy(p, &w, 8);
}

// The element's text when it is one text or CDATA node (element-text rule without the
// CR LF expansion), else empty.
std::string_view SingleTextOf(pugi::xml_node element) {
  const pugi::xml_node child = element.first_child();
  if (!child || child.next_sibling()) return {};
  if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) return {};
  return child.value();
}

}  // namespace

bool SecuredElementDecode(std::string_view text, std::string_view rootName,
                          std::string_view typeName, std::string& payload) {
  const auto doc = XmlParseText(text, {});
  const pugi::xml_node root = XmlDocumentElement(*doc);
  if (!root || !AsciiIEquals(root.name(), rootName)) return false;
  pugi::xml_node data;
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element || !NameIEquals(n.name(), "data")) continue;
    const pugi::xml_attribute t = XmlFindAttrib(n, "type");
    if (t && AsciiIEquals(t.value(), typeName)) {
      data = n;
      break;
    }
  }
  if (!data) return false;
  // Line ends do not matter to the seed or to Base64, so the texts are used as parsed.
  const std::string_view part2 = SingleTextOf(XmlFindChild(data, "part2"));
  if (part2.empty()) return false;
  const uint32_t seed = SecuredElementSeed(SingleTextOf(XmlFindChild(data, "part1")));
  std::string bytes = SecuredElementBase64Decode(part2);
  if (bytes.empty()) return false;
  std::string plain;
  const bool ascii = SecuredElementUnscramble(bytes, seed, plain);
  payload = ascii ? std::move(plain) : Cp1250ToUtf8(plain);
  return true;
}

std::string SecuredElementBase64Decode(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  // One byte more than the groups fill: a group's three bytes are stored as four.
  std::string out(n / 4 * 3 + 3, '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  const auto* const t = kBase64Values.data();
  const auto &t0 = kBase64Placed[0], &t1 = kBase64Placed[1], &t2 = kBase64Placed[2],
             &t3 = kBase64Placed[3];
  uint32_t acc = 0;
  int have = 0;
  size_t i = 0;
  while (i < n) {
    if (have == 0) {
      // Whole groups of four alphabet characters, the bulk of every line.
      while (i + 4 <= n) {
        const uint32_t v = t0[s[i]] | t1[s[i + 1]] | t2[s[i + 2]] | t3[s[i + 3]];
        if (v & 0x80000000u) break;
        const uint32_t be = __builtin_bswap32(v << 8);  // the three bytes first, in order
        std::memcpy(o, &be, 4);
        o += 3;
        i += 4;
      }
      if (i >= n) break;
    }
    // Line breaks, blanks, padding and stray characters: one at a time.
    const uint32_t v = t[s[i++]];
    if (v & 0x80) continue;
    acc = (acc << 6) | v;
    if (++have == 4) {
      o[0] = static_cast<uint8_t>(acc >> 16);
      o[1] = static_cast<uint8_t>(acc >> 8);
      o[2] = static_cast<uint8_t>(acc);
      o += 3;
      acc = 0;
      have = 0;
    }
  }
  // Two or three characters left carry one or two whole bytes; one carries none.
  if (have == 2) {
    *o++ = static_cast<uint8_t>(acc >> 4);
  } else if (have == 3) {
    *o++ = static_cast<uint8_t>(acc >> 10);
    *o++ = static_cast<uint8_t>(acc >> 2);
  }
  out.resize(static_cast<size_t>(o - reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

namespace {

bool Unscramble(std::string& data, uint32_t card, std::string& out, bool wide) {
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const size_t n = data.size();
  auto* d = reinterpret_cast<uint8_t*>(data.data());
  uint64_t high = 0;
  if (card == 0) {  // a card of 0 leaves the bytes as they are
    for (size_t i = 0; i < n; ++i) high |= d[i];
    out = std::move(data);
    return (high & 0x80) == 0;
  }
  // The scramble is: key pass, reverse, key pass under the swapped card. Decoding starts from
  // the swapped card, so the second pass runs under the card itself. The reverse is folded
  // into the second pass, which reads the first pass's bytes from the end.
  const uint32_t first = (card >> 16) | (card << 16);
  out.resize(n);
  auto* o = reinterpret_cast<uint8_t*>(out.data());
#if defined(TAVRO_AVX2_PATH)
  if (wide && HasAvx2()) return UnscrambleAvx2(d, n, first, card, o);
#else
  (void)wide;
#endif
  TCardKeyStream k1(first);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) Store64(d + i, Load64(d + i) ^ k1.Next8());
  for (TCardKeyTail t = k1.Tail(); i < n; ++i) d[i] ^= t.Next();
  TCardKeyStream k2(card);
  size_t q = 0;
  for (; q + 8 <= n; q += 8) {
    const uint64_t w = __builtin_bswap64(Load64(d + n - 8 - q)) ^ k2.Next8();
    high |= w;
    Store64(o + q, w);
  }
  for (TCardKeyTail t = k2.Tail(); q < n; ++q) {
    o[q] = d[n - 1 - q] ^ t.Next();
    high |= o[q];
  }
  return (high & kHighs) == 0;
}

}  // namespace

bool SecuredElementUnscramble(std::string& data, uint32_t card, std::string& out) {
  return Unscramble(data, card, out, true);
}

bool SecuredElementUnscramblePortable(std::string& data, uint32_t card, std::string& out) {
  return Unscramble(data, card, out, false);
}
