// UTF-8 read and written from scratch, for the fuzzers to check the door's own reader and writer
// against: the well-formed sequences of UTF-8 and nothing else (no overlong form, no surrogate,
// nothing past U+10FFFF; an ill-formed start dropped as far as it goes, a character cut off by
// the end never given), and the code page 437 byte that shows each character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/cp437.h"

namespace fuzzref {

// The characters of well-formed UTF-8 in `in`, each ill-formed part dropped.
inline std::u32string decoded(std::string_view in) {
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
inline const std::map<char32_t, uint8_t>& glyphBytes() {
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

// One character as UTF-8.
inline std::string encoded(char32_t c) {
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

}  // namespace fuzzref
