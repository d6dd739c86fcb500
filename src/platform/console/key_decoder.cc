#include "platform/console/key_decoder.h"

#include <cstring>

#include "common/cp437.h"

namespace vk::platform {

namespace {

constexpr char kEsc = 0x1b;
// Longer than any key's sequence: a run of parameter bytes past this is no key.
constexpr size_t kLongestSequence = 16;

std::string extended(char code) { return std::string{'\0', code}; }

// The key of a CSI sequence's final byte, with the sequence's first number (1 when none).
std::string csiKey(char final, int first) {
  if (std::string key = cursorKey(final); !key.empty()) return key;
  switch (final) {
    case 'H': return extended(scan::kHome);
    case 'F': return extended(scan::kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return extended(static_cast<char>(scan::kF1 + (final - 'P')));  // F1-F4, modified
    case '~': break;
    default: return {};
  }
  switch (first) {  // VT220 editing and function keys: ESC [ n ~
    case 1:
    case 7: return extended(scan::kHome);
    case 2: return extended(scan::kInsert);
    case 3: return extended(scan::kDelete);
    case 4:
    case 8: return extended(scan::kEnd);
    case 5: return extended(scan::kPageUp);
    case 6: return extended(scan::kPageDown);
    default: break;
  }
  if (first >= 11 && first <= 15) return extended(static_cast<char>(scan::kF1 + first - 11));
  if (first >= 17 && first <= 21) return extended(static_cast<char>(scan::kF1 + 5 + first - 17));
  return {};
}

// The key of an SS3 sequence (ESC O x): cursor keys in application mode, F1-F4, the keypad.
std::string ss3Key(char final) {
  switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F': return csiKey(final, 1);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return extended(static_cast<char>(scan::kF1 + (final - 'P')));
    case 'M': return std::string(1, '\r');  // the keypad's Enter
    default: break;
  }
  if (final >= 'p' && final <= 'y') return std::string(1, static_cast<char>('0' + final - 'p'));
  return {};
}

}  // namespace

std::string cursorKey(char final) {
  switch (final) {
    case 'A': return extended(scan::kUp);
    case 'B': return extended(scan::kDown);
    case 'C': return extended(scan::kRight);
    case 'D': return extended(scan::kLeft);
    default: return {};
  }
}

void KeyDecoder::feed(std::string_view bytes) {
  size_t room = kCapacity - size_;
  size_t n = bytes.size() < room ? bytes.size() : room;
  std::memcpy(bytes_.data() + size_, bytes.data(), n);
  size_ += n;
}

void KeyDecoder::drop(size_t n) {
  std::memmove(bytes_.data(), bytes_.data() + n, size_ - n);
  size_ -= n;
}

namespace {
// The byte that ends a key's sequence.
bool isFinalByte(char b) { return b >= 0x40 && b <= 0x7E; }
}  // namespace

size_t KeyDecoder::decodeEscape(bool final, std::string& key) const {
  if (size_ < 2) {
    if (!final) return 0;
    key = std::string(1, kEsc);
    return 1;
  }
  char kind = bytes_[1];
  if (kind == 'O') {
    if (size_ < 3) {
      if (!final) return 0;
      key = std::string(1, kEsc);
      return 1;
    }
    if (!isFinalByte(bytes_[2])) {  // broken off (ESC O, then Enter): the keys as they came
      key = std::string(1, kEsc);
      return 1;
    }
    key = ss3Key(bytes_[2]);
    return 3;
  }
  if (kind != '[') {  // ESC before another key (Alt held): the Escape key, then that key
    key = std::string(1, kEsc);
    return 1;
  }
  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (size_ >= 3 && bytes_[2] == '[') {
    if (size_ < 4) {
      if (!final) return 0;
      key = std::string(1, kEsc);
      return 1;
    }
    char f = bytes_[3];
    if (!isFinalByte(f)) {
      key = std::string(1, kEsc);
      return 1;
    }
    if (f >= 'A' && f <= 'E') key = extended(static_cast<char>(scan::kF1 + (f - 'A')));
    return 4;
  }
  // CSI: parameter bytes, intermediate bytes, one final byte.
  int first = 0;
  bool inFirst = true, anyDigit = false;
  for (size_t i = 2; i < size_ && i < kLongestSequence; ++i) {
    auto b = static_cast<unsigned char>(bytes_[i]);
    if (b >= 0x30 && b <= 0x3F) {
      if (inFirst && b >= '0' && b <= '9') {
        if (first < 1000) first = first * 10 + (b - '0');
        anyDigit = true;
      } else {
        inFirst = false;
      }
      continue;
    }
    if (b >= 0x20 && b <= 0x2F) {
      inFirst = false;
      continue;
    }
    if (b >= 0x40 && b <= 0x7E) {
      key = csiKey(static_cast<char>(b), anyDigit ? first : 1);
      return i + 1;
    }
    break;  // not a sequence after all
  }
  if (!final && size_ < kLongestSequence) {
    bool broken = false;
    for (size_t i = 2; i < size_; ++i) {
      auto b = static_cast<unsigned char>(bytes_[i]);
      if (b < 0x20 || b > 0x3F) broken = true;
    }
    if (!broken) return 0;
  }
  key = std::string(1, kEsc);
  return 1;
}

size_t KeyDecoder::decodeUtf8(bool final, std::string& key) const {
  char32_t glyph;
  size_t used = common::decodeUtf8(std::string_view(bytes_.data(), size_), final, glyph);
  if (used == 0 || glyph == common::kNoGlyph) return used;
  int cp = common::unicodeToCp437(glyph);
  if (cp >= 0) key = std::string(1, static_cast<char>(cp));
  return used;
}

size_t KeyDecoder::decodeFront(bool final, std::string& key) const {
  key.clear();
  auto b = static_cast<unsigned char>(bytes_[0]);
  if (b == kEsc) return decodeEscape(final, key);
  if (utf8_ && b >= 0x80) return decodeUtf8(final, key);
  key = std::string(1, utf8_ && b == 127 ? '\b' : static_cast<char>(b));
  return 1;
}

std::string KeyDecoder::next(bool final) {
  while (size_ > 0) {
    std::string key;
    size_t used = decodeFront(final, key);
    if (used == 0) return {};
    drop(used);
    if (!key.empty()) return key;
  }
  return {};
}

bool KeyDecoder::partial() const {
  if (size_ == 0) return false;
  std::string key;
  return decodeFront(false, key) == 0;
}

}  // namespace vk::platform
