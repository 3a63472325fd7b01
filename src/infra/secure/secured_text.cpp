/*
 * Packs a short text into a salted block, scrambles it with XorCardScramble under a 32-bit key and
 * writes it as Base64. Decoding undoes these steps in reverse order and accepts the block only
 * when its stored lengths agree with its size. The key helpers parse and print the key's hex form.
 * The Base64 helpers wrap OpenSSL's block codec, and the lenient decoder first drops non-alphabet
 * characters and re-pads. Salt and filler bytes come from a per-thread generator.
 */
#include "infra/secure/secured_text.h"

#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <random>
#include <thread>

#include "infra/secure/scramble.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Inverse of PutLe32; the caller must make sure that pos + 4 <= s.size().
uint32_t GetLe32(std::string_view s, size_t pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[pos + i]);
  return v;
}

std::string RandomString(size_t count) {
  std::string s(count, '\0');
  RandomBytes0To254(reinterpret_cast<uint8_t*>(s.data()), count);
  return s;
}

// Each byte's Base64 digit value 0..63, or -1 for anything outside the alphabet, including '='
// padding; built at compile time.
constexpr std::array<int8_t, 256> MakeBase64Table() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  const char* alpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alpha[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kBase64Table = MakeBase64Table();

}  // namespace

bool ParseSecuredTextKey(std::string_view text, uint32_t& key) {
  std::string_view v = TrimControl(text);
  // A prefix is stripped only when something could follow it. Example: " 0X1f " trims to "0X1f",
  // loses "0X" and parses to 0x1F. "$" alone becomes empty and fails below.
  if (v.size() > 2 && (v.substr(0, 2) == "0x" || v.substr(0, 2) == "0X"))
    v.remove_prefix(2);
  else if (!v.empty() && (v.front() == '$' || v.front() == 'x'))
    v.remove_prefix(1);
  if (v.empty() || v.size() > 8) return false;
  uint32_t r = 0;
  for (char c : v) {
    const int d = HexDigitValue(c);
    if (d < 0) return false;
    r = r << 4 | static_cast<uint32_t>(d);
  }
  key = r;
  return true;
}

// Most significant byte first, so HexText prints the key as it reads: 0x510E527F gives "510E527F".
std::string SecuredTextKeyText(uint32_t key) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16),
                            static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)};
  return HexText(bytes, 4);
}

void RandomBytes0To254(uint8_t* dest, size_t count) {
  // Each thread seeds its own generator on its first call, from the clock and its thread id, so
  // threads share no generator state.
  thread_local std::mt19937 gen(
      static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count() ^
                            std::hash<std::thread::id>{}(std::this_thread::get_id())));
  std::uniform_int_distribution<int> dist(0, 254);
  for (size_t i = 0; i < count; ++i) dest[i] = static_cast<uint8_t>(dist(gen));
}

std::string SecuredTextEncode(std::string_view text, uint32_t key) {
  if (text.empty()) return {};
  const std::string data = Utf8ToUtf16LeBytes(text);
  const auto len = static_cast<uint32_t>(data.size());
  // Short texts are padded with salt up to a common size: for any len below 42, data plus salt is
  // 50 (len 10 takes 40 salt bytes). From 42 on, the salt stays at 8.
  const uint32_t saltLen = len < 42 ? 50 - len : 8;  // at least 8 salt bytes
  std::string block;
  block.reserve(22 + saltLen + len);
  // Bytes 0 and 1 are the filler lengths p and q that the decoder reads. Then come p random bytes,
  // the data length, the data offset, the salt, the UTF-16LE data and q random bytes. The offset
  // is 12 + saltLen, where 12 covers the two length bytes, the filler and both length words.
  block += '\x02';
  block += '\x02';
  block += RandomString(2);
  PutLe32(block, len);
  PutLe32(block, 12 + saltLen);
  block += RandomString(saltLen);
  block += data;
  block += RandomString(2);
  XorCardScramble(block, key, TScrambleDirection::sdEncode);
  return Base64Encode(block);
}

std::optional<std::string> SecuredTextDecode(std::string_view secured, uint32_t key) {
  // Base64 first, then unscramble, then parse: the reverse of the encode order.
  std::string block = Base64DecodeLenient(secured);
  XorCardScramble(block, key, TScrambleDirection::sdDecode);
  if (block.size() < 2) return std::nullopt;
  const uint64_t p = static_cast<unsigned char>(block[0]);
  const uint64_t q = static_cast<unsigned char>(block[1]);
  // The block must hold p + 10 bytes (two length bytes, p filler bytes, two 4-byte words), and its
  // size must equal offset + length + q exactly. The 64-bit sums cannot wrap for any stored
  // values.
  if (block.size() < p + 10) return std::nullopt;
  const uint64_t len = GetLe32(block, p + 2);
  const uint64_t head = GetLe32(block, p + 6);
  if (block.size() != head + len + q) return std::nullopt;
  // An odd data length loses its last byte in Utf16LeBytesToUtf8.
  return Utf16LeBytesToUtf8(std::string_view(block).substr(head, len));
}

std::string Base64Encode(std::string_view bytes) {
  if (bytes.empty()) return {};
  // EVP_EncodeBlock writes 4 characters per 3 bytes plus a NUL, hence the +1; resizing to its
  // return value drops the NUL. Example: 5 bytes give 8 characters.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(n);
  return out;
}

std::string Base64EncodeLines(std::string_view bytes) {
  const std::string flat = Base64Encode(bytes);
  std::string out;
  // Reserves one CR LF per full 76-character line. append takes whatever is left on the last line:
  // 100 characters give 76, CR LF, 24.
  out.reserve(flat.size() + flat.size() / 76 * 2);
  for (size_t i = 0; i < flat.size(); i += 76) {
    if (i) out += "\r\n";
    out.append(flat, i, 76);
  }
  return out;
}

std::string Base64DecodeLenient(std::string_view text) {
  std::string clean(text.size() + 3, '\0');
  size_t len = 0;
  // len never exceeds the number of characters read, so a rejected character is overwritten by the
  // next one and the buffer always has room.
  for (char c : text) {  // branch-free filter: write always, advance only on alphabet
    clean[len] = c;
    len += kBase64Table[static_cast<unsigned char>(c)] >= 0;
  }
  clean.resize(len);
  const size_t full = clean.size() / 4 * 4;
  const size_t rest = clean.size() - full;
  // Example: 10 alphabet characters are 2 groups plus 2 left over. Two '=' make 12 characters,
  // which decode to 9 bytes, and the resize below drops 2 to leave 7. A single leftover character
  // is cut off.
  if (rest >= 2) {  // complete the last group with padding; 1 char carries no whole byte
    clean.resize(full + rest);
    clean.append(4 - rest, '=');
  } else {
    clean.resize(full);
  }
  if (clean.empty()) return {};
  std::string out(clean.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  // EVP_DecodeBlock returns -1 for input it rejects, and the whole result is then empty.
  if (n < 0) return {};
  // EVP_DecodeBlock counts 3 bytes for every group, padding included, so the bytes that stand for
  // the added '=' are removed here.
  out.resize(static_cast<size_t>(n) - (rest >= 2 ? 4 - rest : 0));
  return out;
}
