// A caller's UTF-8 as code page 437 bytes, on arbitrary bytes, against the decoder written from
// scratch beside the fuzzers (reference_utf8.h: the well-formed sequences of UTF-8 and nothing
// else): fed whole, in pieces cut where the first bytes say, and a byte at a time, Utf8ToCp437
// gives the byte of each character code page 437 shows, ASCII as it is, and nothing else. And
// the way out and back: any code page 437 bytes sent as a UTF-8 terminal gets them (ESC, BS, CR,
// LF and BEL as controls, every other byte below 32 and 127 as its picture, bytes above 127 as
// their characters) read back as the same bytes, byte 0 as a blank.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "reference_utf8.h"
#include "cut_input.h"

namespace {

using fuzzref::decoded;
using fuzzref::encoded;
using fuzzref::glyphBytes;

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

// The input's bytes read by a fresh reader whole, in the pieces its lengths give (the last one the rest),
// and a byte at a time: the same every way, or the empty string and `same` false.
std::string readEveryWay(const fuzzref::CutInput& in, bool& same) {
  std::string_view bytes = in.bytes;
  std::string whole, pieces, bytewise;
  vk::common::Utf8ToCp437 w, p, b;
  w.take(bytes, whole);
  in.inPieces([&](std::string_view piece, size_t) { p.take(piece, pieces); });
  for (char c : bytes) b.take(std::string_view(&c, 1), bytewise);
  same = whole == pieces && whole == bytewise;
  return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzref::CutInput in;
  if (!fuzzref::cutInput(data, size, in)) return 0;
  std::string_view bytes = in.bytes;

  // The bytes as a caller's UTF-8.
  bool same = false;
  std::string got = readEveryWay(in, same);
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
  fuzzref::CutInput asSent = in;
  asSent.bytes = sent;
  if (readEveryWay(asSent, same) != expected || !same) __builtin_trap();
  return 0;
}
