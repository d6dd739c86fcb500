#include "common/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vk::common {

namespace {

constexpr char32_t kGlyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Glyph to byte, sorted by glyph for a binary search.
const std::array<std::pair<char32_t, uint8_t>, 256>& reverseTable() {
  static const auto table = [] {
    std::array<std::pair<char32_t, uint8_t>, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = {kGlyphs[b], static_cast<uint8_t>(b)};
    t[0] = {0, 0};  // byte 0 has no glyph of its own; the blank belongs to byte 32
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

char32_t cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

int unicodeToCp437(char32_t glyph) {
  if (glyph < 128) return static_cast<int>(glyph);
  const auto& t = reverseTable();
  auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(glyph, uint8_t{0}));
  if (it == t.end() || it->first != glyph) return -1;
  return it->second;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

size_t decodeUtf8(std::string_view bytes, bool final, char32_t& glyph) {
  glyph = kNoGlyph;
  if (bytes.empty()) return 0;
  auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    glyph = lead;
    return 1;
  }
  if (lead < 0xC2 || lead > 0xF4) return 1;  // a stray or impossible byte: passed over
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The second byte's range: narrower after E0 and F0 (no longer form of a shorter character),
  // ED (no surrogate) and F4 (nothing above U+10FFFF).
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t g = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return final ? 1 : 0;
    auto b = static_cast<unsigned char>(bytes[i]);
    bool fits = i == 1 ? b >= low && b <= high : (b & 0xC0) == 0x80;
    if (!fits) return 1;
    g = (g << 6) | (b & 0x3F);
  }
  glyph = g;
  return length;
}

void Utf8ToCp437::take(std::string_view bytes, std::string& out) {
  held_.append(bytes);
  size_t at = 0;
  while (at < held_.size()) {
    char32_t glyph;
    size_t used = decodeUtf8(std::string_view(held_).substr(at), /*final=*/false, glyph);
    if (used == 0) break;  // the rest of the character comes with the next read
    at += used;
    if (glyph == kNoGlyph) continue;
    int cp = glyph < 0x80 ? static_cast<int>(glyph) : unicodeToCp437(glyph);
    if (cp >= 0) out += static_cast<char>(cp);
  }
  held_.erase(0, at);
}

void appendCp437AsUtf8(uint8_t byte, std::string& out) {
  bool control = byte == 0x1B || byte == '\b' || byte == '\r' || byte == '\n' || byte == 0x07;
  if (control || (byte >= 0x20 && byte < 0x7F)) {
    out += static_cast<char>(byte);
    return;
  }
  out += utf8(cp437ToUnicode(byte));
}

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    auto byte = static_cast<uint8_t>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    char32_t glyph = kNoGlyph;
    size_t used = byte >= 0x80 ? decodeUtf8(text.substr(at), true, glyph) : 0;
    if (used > 1 && glyph != kNoGlyph && !(glyph >= 0x80 && glyph <= 0x9F)) {
      out.append(text.substr(at, used));
      at += used;
      continue;
    }
    out += utf8(cp437ToUnicode(byte));
    ++at;
  }
  return out;
}

}  // namespace vk::common
