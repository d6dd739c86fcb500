#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vk::platform {
namespace {

using Keys = std::vector<std::string>;

// A key without a character: the byte 0 and its scan code.
std::string ext(char code) { return std::string{'\0', code}; }

// Every whole key that waits; with `final`, then what is left, taken as it stands.
Keys take(KeyDecoder& d, bool final) {
  Keys keys;
  for (std::string k = d.next(); !k.empty(); k = d.next()) keys.push_back(k);
  if (final) {
    for (std::string k = d.next(true); !k.empty(); k = d.next(true)) keys.push_back(k);
  }
  return keys;
}

// The keys of `feeds`, each fed and its whole keys taken, and at the end (with `final`) the rest.
Keys keysOf(bool utf8, const std::vector<std::string>& feeds, bool final) {
  KeyDecoder d(utf8);
  Keys keys;
  for (const std::string& f : feeds) {
    d.feed(f);
    Keys more = take(d, false);
    keys.insert(keys.end(), more.begin(), more.end());
  }
  Keys rest = take(d, final);
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

Keys repeated(size_t n, const std::string& key) { return Keys(n, key); }

Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(KeyDecoder, BytesBecomeKeys) {
  const std::string esc = "\x1b";
  const std::string up = ext(scan::kUp), down = ext(scan::kDown), right = ext(scan::kRight),
                    left = ext(scan::kLeft), home = ext(scan::kHome), end = ext(scan::kEnd);
  auto fn = [](int n) { return ext(static_cast<char>(scan::kF1 + n - 1)); };
  struct Case {
    const char* name;
    bool utf8;
    std::vector<std::string> feeds;  // each fed, then its whole keys taken
    bool final;                      // then the rest taken as it stands
    Keys keys;
    bool waiting = false;  // an unfinished sequence waits once the whole keys are taken
  } cases[] = {
      // Plain bytes.
      {"letters, digits, blanks and controls", false, {"aZ9 \r\b\t"}, false,
       {"a", "Z", "9", " ", "\r", "\b", "\t"}},
      {"bytes above 127 as they stand", false, {"\xB0\xDB\xFF\x7F"}, false, {"\xB0", "\xDB", "\xFF", "\x7F"}},
      {"UTF-8: Delete comes as backspace", true, {"\x7F"}, false, {"\b"}},
      {"UTF-8 characters as code page 437", true, {"\xC3\xA9\xE2\x96\x91\xE2\x98\xBA"}, false,
       {"\x82", "\xB0", "\x01"}},
      {"UTF-8 characters code page 437 lacks are dropped", true, {"a\xE2\x82\xAC" "b\xF0\x9F\x98\x80" "c"},
       false, {"a", "b", "c"}},
      {"stray and impossible UTF-8 bytes are passed over", true, {"\x80" "a\xC0\xAF" "b\xFF" "c\xC3" "d"},
       false, {"a", "b", "c", "d"}},
      // Cursor keys, both ways a terminal sends them.
      {"ESC [ A to D", false, {"\x1b[A\x1b[B\x1b[C\x1b[D"}, false, {up, down, right, left}},
      {"ESC O A to D", false, {"\x1bOA\x1bOB\x1bOC\x1bOD"}, false, {up, down, right, left}},
      {"cursor keys alike with UTF-8", true, {"\x1b[A\x1bOD"}, false, {up, left}},
      // A sequence broken off by a key that cannot end one: the Escape key, then the keys.
      {"ESC O then Enter", false, {"\x1bO\r"}, false, {"\x1b", "O", "\r"}},
      {"ESC [ [ then Enter", false, {"\x1b[[\r"}, false, {"\x1b", "[", "[", "\r"}},
      {"home and end", false, {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, false,
       {home, end, home, end, home, end, home, end}},
      {"insert, delete, page up and down", false, {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, false,
       {ext(scan::kInsert), ext(scan::kDelete), ext(scan::kPageUp), ext(scan::kPageDown)}},
      {"F1 to F10", false, {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
       false, {fn(1), fn(2), fn(3), fn(4), fn(5), fn(6), fn(7), fn(8), fn(9), fn(10)}},
      {"F1 to F5 of VT220 and the Linux console", false,
       {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, false,
       {fn(1), fn(2), fn(3), fn(4), fn(1), fn(2), fn(3), fn(4), fn(5)}},
      {"keys held with Shift or Ctrl are the keys", false, {"\x1b[1;5A\x1b[1;2P\x1b[15;5~"}, false,
       {up, fn(1), fn(5)}},
      {"the keypad in application mode", false, {"\x1bOM\x1bOp\x1bOy"}, false, {"\r", "0", "9"}},
      // Other sequences.
      {"sequences of no key the door knows are passed over", false,
       {"\x1b[16~\x1b[23~\x1b[200~\x1b[?1;2c\x1b[[Z\x1bOZk"}, false, {"k"}},
      {"ESC before a key (Alt held): Escape, then the key", false, {"\x1bx"}, false, {esc, "x"}},
      {"ESC before a sequence: Escape, then its key", false, {"\x1b\x1b[A"}, false, {esc, up}},
      {"a sequence broken by a control", false, {"\x1b[1\r"}, false, {esc, "[", "1", "\r"}},
      {"the longest sequence that is a key", false, {"\x1b[" + std::string(13, '1') + "A"}, false, {up}},
      {"one parameter more is no key", false, {"\x1b[" + std::string(14, '1') + "A"}, false,
       Keys{esc, "["} + repeated(14, "1") + Keys{"A"}},
      // A lone ESC, and other beginnings, with and without `final`.
      {"a lone ESC waits", false, {"\x1b"}, false, {}, true},
      {"a lone ESC with final is the Escape key", false, {"\x1b"}, true, {esc}, true},
      {"ESC [ waits", false, {"\x1b["}, false, {}, true},
      {"ESC [ with final", false, {"\x1b["}, true, {esc, "["}, true},
      {"ESC O with final", false, {"\x1bO"}, true, {esc, "O"}, true},
      {"ESC [ [ with final", false, {"\x1b[["}, true, {esc, "[", "["}, true},
      {"a sequence without its last byte, with final", false, {"\x1b[15"}, true, {esc, "[", "1", "5"}, true},
      {"half a UTF-8 character waits", true, {"\xE2\x96"}, false, {}, true},
      {"half a UTF-8 character with final is passed over", true, {"a\xE2\x96"}, true, {"a"}, true},
      // Bytes of one key cut across feeds.
      {"ESC, [, A", false, {"\x1b", "[", "A"}, false, {up}},
      {"ESC [ 1, 5 ~", false, {"\x1b[1", "5~"}, false, {fn(5)}},
      {"ESC O, P", false, {"\x1bO", "P"}, false, {fn(1)}},
      {"ESC [ [, B", false, {"\x1b[[", "B"}, false, {fn(2)}},
      {"ESC, then a key", false, {"\x1b", "x"}, false, {esc, "x"}},
      {"a UTF-8 character in three feeds", true, {"\xE2", "\x96", "\x91"}, false, {"\xB0"}},
      // Capacity.
      {"more than the capacity at once: the rest is dropped", false, {std::string(70, 'a')}, false,
       repeated(KeyDecoder::kCapacity, "a")},
      {"room again once the keys are taken", false, {std::string(KeyDecoder::kCapacity, 'a'), "b"}, false,
       repeated(KeyDecoder::kCapacity, "a") + Keys{"b"}},
      {"a sequence cut at the capacity", false, {std::string(KeyDecoder::kCapacity - 1, 'a') + "\x1b[A"},
       true, repeated(KeyDecoder::kCapacity - 1, "a") + Keys{esc}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d(c.utf8);
    Keys keys;
    for (const std::string& f : c.feeds) {
      d.feed(f);
      keys = keys + take(d, false);
    }
    EXPECT_EQ(d.partial(), c.waiting);
    keys = keys + take(d, c.final);
    EXPECT_EQ(keys, c.keys);
    if (c.final) {
      EXPECT_FALSE(d.partial());
    }
  }
}

// Bytes fed before any is taken share the capacity; once it is full, more are dropped.
TEST(KeyDecoder, FeedsShareTheCapacity) {
  KeyDecoder d(false);
  d.feed(std::string(40, 'a'));
  d.feed(std::string(40, 'b'));
  d.feed("c");
  EXPECT_EQ(take(d, true), repeated(40, "a") + repeated(KeyDecoder::kCapacity - 40, "b"));
  d.feed("d");
  EXPECT_EQ(take(d, true), Keys{"d"});
}

// Every prefix of `input` gives the first keys of the whole, and the rest with `final` leaves
// nothing waiting; cut at any point into two feeds, it gives the keys of the whole.
void expectCutsChangeNothing(bool utf8, const std::string& input) {
  ASSERT_LE(input.size(), KeyDecoder::kCapacity);
  const Keys whole = keysOf(utf8, {input}, true);
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + (utf8 ? " with UTF-8" : ""));
    KeyDecoder d(utf8);
    d.feed(input.substr(0, cut));
    Keys first = take(d, false);
    ASSERT_LE(first.size(), whole.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), whole.begin()));
    take(d, true);
    EXPECT_FALSE(d.partial());
    EXPECT_EQ(d.next(true), "");
    EXPECT_EQ(keysOf(utf8, {input.substr(0, cut), input.substr(cut)}, true), whole);
  }
  // Each key is one character's byte or a scan code after the byte 0, and takes a byte at least.
  EXPECT_LE(whole.size(), input.size());
  for (const std::string& k : whole) {
    EXPECT_TRUE(k.size() == 1 || (k.size() == 2 && k[0] == '\0')) << ::testing::PrintToString(k);
  }
}

TEST(KeyDecoder, ABusyInputCutAnywhereGivesTheSameKeys) {
  const std::string busy =
      "a\x1b[A\x1bOB\x1b[15~\xC3\xA9\x1b[[C\x1bx\x1b[?1;2c\x7F\xE2\x96\x91\x1bOM\x1b[1;5D\x80z"
      "\x1b[3~\x1b\x1b[B";
  for (bool utf8 : {false, true}) {
    expectCutsChangeNothing(utf8, busy);
  }
  // The whole of it, read one way: the sweep compares against the right keys.
  const std::string up = ext(scan::kUp), down = ext(scan::kDown);
  EXPECT_EQ(keysOf(true, {busy}, true),
            (Keys{"a", up, down, ext(static_cast<char>(scan::kF1 + 4)), "\x82", ext(static_cast<char>(scan::kF1 + 2)),
                  "\x1b", "x", "\b", "\xB0", "\r", ext(scan::kLeft), "z", ext(scan::kDelete), "\x1b", down}));
}

// Inputs drawn at random from the bytes sequences are made of: never a crash, and a cut
// anywhere changes nothing.
TEST(KeyDecoder, RandomInputsCutAnywhereGiveTheSameKeys) {
  const char* const pieces[] = {"\x1b", "[", "O", "[[", "1", "5", ";", "~", "A", "P", "?", "\r",
                                "a",    " ", "\x7F", "\xC3", "\xA9", "\xE2", "\x96", "\x80", "\xFF"};
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i) {
    std::string input;
    size_t length = random() % (KeyDecoder::kCapacity + 1);
    while (input.size() < length) input += pieces[random() % std::size(pieces)];
    input.resize(length);
    SCOPED_TRACE(::testing::PrintToString(input));
    expectCutsChangeNothing(i % 2 == 1, input);
    if (::testing::Test::HasFailure()) break;  // one input's failures are enough to read
  }
}

}  // namespace
}  // namespace vk::platform
