// Keys from bytes, both ways the door reads them. The first byte: bit 0 speaks UTF-8; the second:
// how many of the next bytes are piece lengths; the rest is the keyboard's bytes.
//
// The sysop's key decoder, with and without UTF-8, on the first kCapacity bytes: fed whole, in
// pieces cut where the lengths say and a byte at a time (the whole keys taken after each feed,
// the rest with `final` at the end), the same keys; every key one byte, or the byte 0 and a scan
// code of the keys the door knows; without an ESC, the bytes themselves (with UTF-8, the code
// page 437 byte of each well-formed character, read here from scratch); more bytes than the
// capacity at once keep the first kCapacity; a lone ESC waits, and with `final` is Escape.
// The same bytes read as a list of the keys a terminal sends (each sequence with the key it
// stands for, written down here; plain characters between; the Escape key alone; ESC O and
// ESC [ [ broken off by a control, which are no sequence but a key a byte) give exactly those
// keys.
// And the caller's line, on a socket handed down as a BBS does (telnet off): an arrow key's
// ESC [ x or ESC O x is the byte 0 and its scan code, every other byte a key as it is.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "link/keys_testing.h"
#include "platform/console/key_decoder.h"
#include "platform/line/line.h"
#include "platform/wait/wait.h"
#include "reference_utf8.h"
#include "cut_input.h"

namespace {

using vk::platform::KeyDecoder;
using Keys = std::vector<std::string>;
using fuzzref::decoded;
using fuzzref::encoded;
using fuzzref::glyphBytes;

constexpr char kEsc = '\x1b';
std::string ext(int code) { return std::string{'\0', static_cast<char>(code)}; }
// The scan codes of the keys without a character, as a PC keyboard gives them.
constexpr int kF1 = 59, kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
              kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;

bool knownScanCode(char c) {
  int s = static_cast<unsigned char>(c);
  return (s >= kF1 && s < kF1 + 10) || s == kHome || s == kUp || s == kPageUp || s == kLeft ||
         s == kRight || s == kEnd || s == kDown || s == kPageDown || s == kInsert || s == kDelete;
}

// The whole keys that wait; with `final`, then the rest as it stands.
void take(KeyDecoder& d, bool final, Keys& keys) {
  for (std::string k = d.next(); !k.empty(); k = d.next()) keys.push_back(k);
  if (final) {
    for (std::string k = d.next(true); !k.empty(); k = d.next(true)) keys.push_back(k);
    if (d.partial() || !d.next(true).empty()) __builtin_trap();  // nothing left behind
  }
}

// `bytes` fed in the pieces the cut's lengths give (each at most `longest`, the rest in pieces of that
// size), the whole keys taken after each.
Keys inPieces(bool utf8, std::string_view bytes, const fuzzref::CutInput& cut, size_t longest) {
  KeyDecoder d(utf8);
  Keys keys;
  fuzzref::CutInput in = cut;
  in.bytes = bytes;
  in.inPieces(
      [&](std::string_view piece, size_t) {
        d.feed(piece);
        take(d, false, keys);
      },
      longest, longest + 1);
  take(d, true, keys);
  return keys;
}

// The keys of bytes without an ESC.
Keys plainKeys(bool utf8, std::string_view bytes) {
  Keys keys;
  if (!utf8) {
    for (char c : bytes) keys.push_back(std::string(1, c));
    return keys;
  }
  for (char32_t c : decoded(bytes)) {
    if (c < 0x80) {
      keys.push_back(std::string(1, c == 0x7F ? '\b' : static_cast<char>(c)));
    } else if (auto it = glyphBytes().find(c); it != glyphBytes().end()) {
      keys.push_back(std::string(1, static_cast<char>(it->second)));
    }
  }
  return keys;
}

// ---- What terminals send, and the keys of it.

struct Sequence {
  const char* bytes;
  std::string key;  // empty: a sequence of no key the door knows, passed over
};

const std::vector<Sequence>& sequences() {
  static const std::vector<Sequence> list = {
      {"\x1b[A", ext(kUp)}, {"\x1b[B", ext(kDown)}, {"\x1b[C", ext(kRight)}, {"\x1b[D", ext(kLeft)},
      {"\x1bOA", ext(kUp)}, {"\x1bOB", ext(kDown)}, {"\x1bOC", ext(kRight)}, {"\x1bOD", ext(kLeft)},
      {"\x1b[H", ext(kHome)}, {"\x1b[F", ext(kEnd)}, {"\x1bOH", ext(kHome)}, {"\x1bOF", ext(kEnd)},
      {"\x1b[1~", ext(kHome)}, {"\x1b[2~", ext(kInsert)}, {"\x1b[3~", ext(kDelete)},
      {"\x1b[4~", ext(kEnd)}, {"\x1b[5~", ext(kPageUp)}, {"\x1b[6~", ext(kPageDown)},
      {"\x1b[7~", ext(kHome)}, {"\x1b[8~", ext(kEnd)},
      {"\x1bOP", ext(kF1)}, {"\x1bOQ", ext(kF1 + 1)}, {"\x1bOR", ext(kF1 + 2)}, {"\x1bOS", ext(kF1 + 3)},
      {"\x1b[P", ext(kF1)}, {"\x1b[Q", ext(kF1 + 1)}, {"\x1b[R", ext(kF1 + 2)}, {"\x1b[S", ext(kF1 + 3)},
      {"\x1b[11~", ext(kF1)}, {"\x1b[12~", ext(kF1 + 1)}, {"\x1b[13~", ext(kF1 + 2)},
      {"\x1b[14~", ext(kF1 + 3)}, {"\x1b[15~", ext(kF1 + 4)}, {"\x1b[17~", ext(kF1 + 5)},
      {"\x1b[18~", ext(kF1 + 6)}, {"\x1b[19~", ext(kF1 + 7)}, {"\x1b[20~", ext(kF1 + 8)},
      {"\x1b[21~", ext(kF1 + 9)},
      {"\x1b[[A", ext(kF1)}, {"\x1b[[B", ext(kF1 + 1)}, {"\x1b[[C", ext(kF1 + 2)},
      {"\x1b[[D", ext(kF1 + 3)}, {"\x1b[[E", ext(kF1 + 4)},
      {"\x1bOM", "\r"}, {"\x1bOp", "0"}, {"\x1bOt", "4"}, {"\x1bOy", "9"},
      // Held with Shift, Alt or Ctrl: the key itself.
      {"\x1b[1;5A", ext(kUp)}, {"\x1b[1;2B", ext(kDown)}, {"\x1b[1;3C", ext(kRight)},
      {"\x1b[1;6D", ext(kLeft)}, {"\x1b[1;2P", ext(kF1)}, {"\x1b[15;5~", ext(kF1 + 4)},
      {"\x1b[3;5~", ext(kDelete)}, {"\x1b[1;5H", ext(kHome)}, {"\x1b[21;2~", ext(kF1 + 9)},
      // No key of the door's.
      {"\x1b[16~", ""}, {"\x1b[22~", ""}, {"\x1b[23~", ""}, {"\x1b[0~", ""}, {"\x1b[200~", ""},
      {"\x1b[201~", ""}, {"\x1b[?1;2c", ""}, {"\x1b[>0;95;0c", ""}, {"\x1b[Z", ""}, {"\x1b[[Z", ""},
      {"\x1bOZ", ""}, {"\x1b[24;80R", ext(kF1 + 2)},  // a cursor report reads as F3, its final byte
  };
  return list;
}

// What a terminal sends for the keys `picks` name, and those keys: a byte below 128 picks a
// sequence of the list, 128 to 143 is an ESC alone (the Escape key), 144 to 151 the beginning
// of a sequence (ESC O, ESC [ [) broken off by a control, the byte after it (no sequence: each
// byte a key, as for ESC [ 1 and a CR), any other byte a plain character, the byte after it
// (with UTF-8, an odd one sends it as the character code page 437 shows for it).
void keysOfTerminal(bool utf8, std::string_view picks, std::string& bytes, Keys& keys) {
  const auto& list = sequences();
  bool loneEsc = false;  // an ESC waits for the next thing sent
  auto flushEsc = [&] {
    if (!loneEsc) return;
    loneEsc = false;
    bytes += kEsc;
    keys.push_back(std::string(1, kEsc));
  };
  for (size_t i = 0; i < picks.size() && bytes.size() < 512; ++i) {
    auto t = static_cast<uint8_t>(picks[i]);
    if (t < 0x80) {
      flushEsc();
      const Sequence& s = list[t % list.size()];
      bytes += s.bytes;
      if (!s.key.empty()) keys.push_back(s.key);
    } else if (t < 0x90) {
      flushEsc();
      loneEsc = true;
    } else if (t < 0x98) {
      if (i + 1 >= picks.size()) break;
      char control = static_cast<char>(picks[++i] & 0x1F);
      if (control == kEsc) continue;
      flushEsc();
      std::string begun = t & 1 ? "\x1bO" : "\x1b[[";
      bytes += begun + control;
      for (char c : begun) keys.push_back(std::string(1, c));
      keys.push_back(std::string(1, control));
    } else {
      if (i + 1 >= picks.size()) break;
      auto v = static_cast<uint8_t>(picks[++i]);
      if (v == kEsc && !(utf8 && (t & 1))) continue;  // an ESC byte is the lone ESC's business
      std::string sent;
      char key;
      if (utf8 && (t & 1) && v != 0) {
        sent = encoded(vk::common::cp437ToUnicode(v));  // the character code page 437 shows
        key = static_cast<char>(v);
      } else if (utf8) {
        if (v >= 0x80) continue;  // no character alone
        sent = std::string(1, static_cast<char>(v));
        key = v == 0x7F ? '\b' : static_cast<char>(v);
      } else {
        sent = std::string(1, static_cast<char>(v));
        key = static_cast<char>(v);
      }
      if (loneEsc && (sent[0] == '[' || sent[0] == 'O')) continue;  // with the ESC, a sequence
      flushEsc();
      bytes += sent;
      keys.push_back(std::string(1, key));
    }
  }
  flushEsc();
}

// ---- The caller's line.

int farEnd = -1;  // the BBS's side of the socket the line is open on

// Opened at the first run, once the driver's own state is there.
bool openTheLine() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  vk::platform::LineChoice choice;
  choice.kind = vk::platform::LineKind::inheritedSocket;
  choice.handle = pair[0];
  if (!vk::platform::openLine(choice).ok) return false;
  farEnd = pair[1];
  return true;
}

// The keys the line gives for `bytes` sent at once, until none waits.
Keys lineKeys(std::string_view bytes) {
  if (send(farEnd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) __builtin_trap();
  // As the door's key loops do: the wait first, which tells the line what arrived.
  vk::platform::waitForInput(0);
  Keys keys;
  for (std::string k = vk::link::readModemKey(); !k.empty(); k = vk::link::readModemKey()) {
    keys.push_back(k);
  }
  return keys;
}

Keys lineKeysIndependently(std::string_view bytes) {
  Keys keys;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kEsc && i + 2 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
      char f = bytes[i + 2];
      int code = f == 'A' ? kUp : f == 'B' ? kDown : f == 'C' ? kRight : f == 'D' ? kLeft : 0;
      if (code != 0) {
        keys.push_back(ext(code));
        i += 2;
        continue;
      }
    }
    keys.push_back(std::string(1, bytes[i]));
  }
  return keys;
}

// What waits at the end of what was sent: an ESC alone, ESC [ and ESC O are keys as they stand
// once the rest of a sequence has not come. Looked at once, as it waits a few milliseconds.
bool readTheEnds() {
  for (std::string_view end : {"\x1b", "\x1b[", "\x1bO", "a\x1b"}) {
    if (lineKeys(end) != lineKeysIndependently(end)) __builtin_trap();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool lineReady = openTheLine() && readTheEnds();
  if (!lineReady) __builtin_trap();  // no line to read: nothing here would be looked at
  if (size < 2) return 0;
  bool utf8 = data[0] & 1;
  fuzzref::CutInput cut;
  if (!fuzzref::cutInput(data, size, cut, /*skip=*/1)) return 0;
  std::string_view input = cut.bytes;
  std::string_view bytes = input.substr(0, KeyDecoder::kCapacity);

  // The cursor keys.
  if (!input.empty()) {
    char f = input[0];
    std::string want = f == 'A' ? ext(kUp) : f == 'B' ? ext(kDown) : f == 'C' ? ext(kRight)
                     : f == 'D' ? ext(kLeft) : std::string();
    if (vk::platform::cursorKey(f) != want) __builtin_trap();
  }

  // Whole.
  KeyDecoder whole(utf8);
  Keys keys;
  whole.feed(bytes);
  take(whole, false, keys);
  if (!whole.partial() && !whole.next(true).empty()) __builtin_trap();  // nothing waits
  take(whole, true, keys);
  for (const std::string& k : keys) {
    if (!(k.size() == 1 || (k.size() == 2 && k[0] == '\0' && knownScanCode(k[1])))) __builtin_trap();
  }
  if (keys.size() > bytes.size()) __builtin_trap();
  if (bytes.find(kEsc) == std::string_view::npos && keys != plainKeys(utf8, bytes)) __builtin_trap();

  // In pieces, and a byte at a time.
  if (inPieces(utf8, bytes, cut, KeyDecoder::kCapacity) != keys) __builtin_trap();
  if (inPieces(utf8, bytes, fuzzref::CutInput{}, 1) != keys) __builtin_trap();

  // More than the capacity, at once and in two feeds before any key is taken: the first bytes.
  KeyDecoder full(utf8);
  Keys fullKeys;
  size_t first = cut.cuts > 0 ? std::min<size_t>(cut.lengths[0], input.size()) : input.size();
  full.feed(input.substr(0, first));
  full.feed(input.substr(first));
  take(full, true, fullKeys);
  if (fullKeys != keys) __builtin_trap();
  // Room again once the keys are taken; a lone ESC waits, and is Escape when no more comes.
  full.feed("\x1b");
  if (!full.next().empty() || !full.partial()) __builtin_trap();
  if (full.next(true) != "\x1b" || full.partial()) __builtin_trap();

  // What a terminal sends, read back as its keys.
  std::string sent;
  Keys sentKeys;
  keysOfTerminal(utf8, input, sent, sentKeys);
  if (inPieces(utf8, sent, cut, 48) != sentKeys) __builtin_trap();

  // The caller's line: the first bytes, and one more byte so that nothing is left waiting for
  // the rest of a sequence.
  std::string line(input.substr(0, 256));
  line += 'z';
  if (lineKeys(line) != lineKeysIndependently(line)) __builtin_trap();
  return 0;
}
