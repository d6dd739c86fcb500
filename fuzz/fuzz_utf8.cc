// A caller's UTF-8 as code page 437 bytes, on arbitrary bytes, against a decoder written here
// from scratch (the well-formed sequences of UTF-8 and nothing else: no overlong form, no
// surrogate, nothing past U+10FFFF; an ill-formed start dropped as far as it goes, a character
// cut off by the end never given): fed whole, in pieces cut where the first bytes say, and a
// byte at a time, Utf8ToCp437 gives the byte of each character code page 437 shows, ASCII as it
// is, and nothing else. And the way out and back: any code page 437 bytes sent as a UTF-8
// terminal gets them (ESC, BS, CR, LF and BEL as controls, every other byte below 32 and 127 as
// its picture, bytes above 127 as their characters) read back as the same bytes, byte 0 as a
// blank.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/cp437.h"

namespace {

// The characters of well-formed UTF-8 in `in`, each ill-formed part dropped.
std::u32string decoded(std::string_view in) {
  std::u32string out;
  size_t i = 0, n = in.size();
  auto at = [&](size_t k) { return static_cast<uint8_t>(in[k]); };
  while (i < n) {
    uint8_t lead = at(i);
    if (lead < 0x80) {
      out += static_cast<char32_t>(lead);
      ++i;
      continue;
    }
    // The length of the sequence, and the range its second byte must be in.
    size_t length;
    uint8_t low = 0x80, high = 0xBF;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, value = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong form
      if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, value = lead & 0x07;
      if (lead == 0xF0) low = 0x90;   // no overlong form
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      ++i;  // never a first byte
      continue;
    }
    size_t k = 1;
    for (; k < length && i + k < n; ++k) {
      uint8_t b = at(i + k);
      uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
      if (b < lo || b > hi) break;
      value = value << 6 | (b & 0x3F);
    }
    if (k == length) out += value;
    i += k;  // a sequence broken off: its good part dropped, the byte that broke it read anew
  }
  return out;
}

// Characters to the code page 437 bytes that show them, from the table of glyphs.
const std::map<char32_t, uint8_t>& glyphBytes() {
  static const auto table = [] {
    std::map<char32_t, uint8_t> t;
    for (int b = 1; b < 256; ++b) {
      char32_t g = vk::common::cp437ToUnicode(static_cast<uint8_t>(b));
      if (g >= 0x80) t[g] = static_cast<uint8_t>(b);
    }
    return t;
  }();
  return table;
}

std::string asCp437(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (auto it = glyphBytes().find(c); it != glyphBytes().end()) {
      out += static_cast<char>(it->second);
    }
  }
  return out;
}

std::string encoded(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// `bytes` read by a fresh reader whole, in the pieces `lengths` give (the last one the rest),
// and a byte at a time: the same every way, or the empty string and `same` false.
std::string readEveryWay(std::string_view bytes, const uint8_t* lengths, size_t cuts, bool& same) {
  std::string whole, pieces, bytewise;
  vk::common::Utf8ToCp437 w, p, b;
  w.take(bytes, whole);
  size_t at = 0;
  for (size_t c = 0; c < cuts; ++c) {
    size_t len = std::min<size_t>(lengths[c], bytes.size() - at);
    p.take(bytes.substr(at, len), pieces);
    at += len;
  }
  p.take(bytes.substr(at), pieces);
  for (char c : bytes) b.take(std::string_view(&c, 1), bytewise);
  same = whole == pieces && whole == bytewise;
  return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte: how many of the next bytes are piece lengths; the rest is the bytes.
  if (size == 0) return 0;
  size_t cuts = data[0] % 16;
  if (size < 1 + cuts) return 0;
  const uint8_t* lengths = data + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + cuts, size - 1 - cuts);

  // The bytes as a caller's UTF-8.
  bool same = false;
  std::string got = readEveryWay(bytes, lengths, cuts, same);
  if (!same) __builtin_trap();
  const std::u32string characters = decoded(bytes);
  if (got != asCp437(characters)) __builtin_trap();
  // Each byte out is the byte unicodeToCp437 gives for its character.
  size_t k = 0;
  for (char32_t c : characters) {
    int cp = vk::common::unicodeToCp437(c);
    if (cp < 0) continue;
    if (k >= got.size() || static_cast<uint8_t>(got[k++]) != cp) __builtin_trap();
  }
  if (k != got.size()) __builtin_trap();

  // The bytes as code page 437, out to a UTF-8 terminal and back.
  std::string sent, expected;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    std::string one;
    vk::common::appendCp437AsUtf8(b, one);
    bool control = b == 0x1B || b == '\b' || b == '\r' || b == '\n' || b == 0x07;
    bool ascii = b >= 0x20 && b < 0x7F;
    std::string want = control || ascii ? std::string(1, c) : encoded(vk::common::cp437ToUnicode(b));
    if (one != want) __builtin_trap();
    // Nothing else the terminal would take for a control.
    for (char o : one) {
      auto u = static_cast<uint8_t>(o);
      if ((u < 0x20 && !control) || u == 0x7F) __builtin_trap();
    }
    sent += one;
    expected += b == 0 ? ' ' : c;
  }
  if (readEveryWay(sent, lengths, cuts, same) != expected || !same) __builtin_trap();
  return 0;
}
