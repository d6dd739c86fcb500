// Keys from the bytes a terminal's keyboard sends.
//
// A terminal sends a cursor or function key as an escape sequence (ESC [ A, ESC O P, ESC [ 15 ~,
// and the Linux console's ESC [ [ A), and a character as one byte or, when it speaks UTF-8, as
// the character's UTF-8 bytes. The bytes of one key arrive together; an ESC with nothing after
// it is the Escape key itself.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vk::platform {

/// PC scan codes of the keys without a character, as the door's extended keys carry them.
namespace scan {
inline constexpr char kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr char kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                      kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
}  // namespace scan

/// The cursor key whose sequence ends in `final` (ESC [ A, ESC O A and so on): for A, B, C and D
/// the byte 0 and the scan code of up, down, right and left; empty for any other byte.
std::string cursorKey(char final);

class KeyDecoder {
 public:
  /// With `utf8`, characters arrive as UTF-8 and come out as code page 437 bytes (characters
  /// code page 437 cannot show are dropped); without, every byte is a character as it stands.
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  /// Takes bytes as they arrived. At most `kCapacity` bytes wait; more are dropped.
  void feed(std::string_view bytes);

  /// The next whole key: one byte for a character (Delete, 127, comes as backspace, 8), or the
  /// byte 0 and a scan code for a cursor, editing or function key. Sequences of keys the door has
  /// no code for are passed over. Empty when no whole key waits. With `final` (no more bytes
  /// came in time), bytes that might have begun a longer sequence are taken as they stand: a lone
  /// ESC is the Escape key.
  std::string next(bool final = false);

  /// True when the bytes waiting are the start of a sequence that needs more bytes.
  bool partial() const;

  /// How many more bytes a feed takes now.
  size_t room() const { return kCapacity - size_; }

  static constexpr size_t kCapacity = 64;

 private:
  // How many bytes the key at the front takes (0: not all there yet), and the key itself.
  size_t decodeFront(bool final, std::string& key) const;
  size_t decodeEscape(bool final, std::string& key) const;
  size_t decodeUtf8(bool final, std::string& key) const;
  void drop(size_t n);

  bool utf8_;
  std::array<char, kCapacity> bytes_{};
  size_t size_ = 0;
};

}  // namespace vk::platform
