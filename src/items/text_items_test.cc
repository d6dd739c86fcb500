#include "items/text_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "support/temp_dir.h"

namespace vk::items {
namespace {

using platform::File;
using platform::OpenMode;

// Runs a script of reads over `bytes`: 't' a text item, 'n' a 16-bit number, 'N' a 32-bit one,
// 'e' the end test. Each result is given as text: the item, the number's digits, "end" or
// "more"; a failure ends the script with "fail".
std::vector<std::string> readScript(const std::string& bytes, const std::string& script) {
  File f = File::fromBytes(bytes);
  std::vector<std::string> out;
  try {
    for (char op : script) {
      switch (op) {
        case 't': out.push_back(readTextItem(f)); break;
        case 'n': out.push_back(std::to_string(readNumberItem(f, 16))); break;
        case 'N': out.push_back(std::to_string(readNumberItem(f, 32))); break;
        case 'e': out.push_back(atEndOfData(f) ? "end" : "more"); break;
      }
    }
  } catch (const Failure&) {
    out.push_back("fail");
  }
  return out;
}

using Strings = std::vector<std::string>;

TEST(TextItems, ReadingRules) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* script;
    Strings expected;
  } cases[] = {
      {"one item per line", "alpha\r\nbeta\r\n", "tte", {"alpha", "beta", "end"}},
      {"comma splits a line", "Red, Blue\r\n", "tte", {"Red", "Blue", "end"}},
      {"two commas, three items", "a,b,c\r\n", "ttte", {"a", "b", "c", "end"}},
      {"blanks around a word", "  word  \r\n", "te", {"word", "end"}},
      {"tabs before, not after", "\tword\t\r\n", "t", {"word\t"}},
      {"empty line is an empty item", "\r\nx\r\n", "tt", {"", "x"}},
      {"last line without CR LF", "abc", "te", {"abc", "end"}},
      {"CR alone ends a line", "a\rb\r", "tte", {"a", "b", "end"}},
      {"lone LF is ignored", "ab\ncd\r\nef", "tt", {"abcd", "ef"}},
      {"LF-only file is one line", "a\nb\nc\n", "te", {"abc", "end"}},
      {"quoted item keeps commas", "\"Voss, Aldric\"\r\nnext\r\n", "tt", {"Voss, Aldric", "next"}},
      {"quoted item keeps blanks", "\" x \" , y\r\n", "tt", {" x ", "y"}},
      {"after a quote the rest is the next item", "\"a\"b\r\n", "tt", {"a", "b"}},
      {"unclosed quote runs to the end", "\"abc\r\ndef", "te", {"abc\rdef", "end"}},
      {"code 0 is dropped", std::string("a\0b\r\n", 5), "t", {"ab"}},
      {"byte 26 ends the data", "shown\r\n\x1A" "hidden\r\n", "te", {"shown", "end"}},
      {"byte 26 ends an item", "ab\x1A" "cd", "te", {"ab", "end"}},
      {"nothing left is a failure", "only\r\n", "tt", {"only", "fail"}},
      {"empty file fails", "", "et", {"end", "fail"}},
      {"trailing blanks without line end fail", "x\r\n   ", "tet", {"x", "more", "fail"}},
      {"numbers", " 15 \r\n-3 \r\n 0 \r\n", "nnne", {"15", "-3", "0", "end"}},
      {"halves to even", "12.5\r\n13.5\r\n-2.5\r\n", "nnn", {"12", "14", "-2"}},
      {"16-bit bounds", "32767\r\n-32768\r\n", "nn", {"32767", "-32768"}},
      {"16-bit overflow", "32768\r\n", "n", {"fail"}},
      {"32-bit item takes more", "32768\r\n2147483647\r\n", "NN", {"32768", "2147483647"}},
      {"32-bit overflow", "2147483648\r\n", "N", {"fail"}},
      {"exponent", "1.5E2\r\n", "n", {"150"}},
      {"empty number is 0", "\r\n,\r\n", "nnn", {"0", "0", "0"}},
      {"word after a number is the next item", "15 gold\r\nnext\r\n", "ntt", {"15", "gold", "next"}},
      {"number then comma", "7 , 8\r\n", "nn", {"7", "8"}},
      {"not a number reads 0", "abc\r\n", "ne", {"0", "end"}},
      {"forty digits overflow", std::string(40, '9') + "\r\n", "N", {"fail"}},
      {"number at the end of the data", "42", "ne", {"42", "end"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readScript(c.bytes, c.script), c.expected) << c.name;
  }
}

// An item read whole may be as long as 64 KiB, across many refills of the reader's buffer;
// a longer one is refused rather than held.
TEST(TextItems, LongItemsAreReadWholeUpToALimit) {
  std::string line(kLongestItem, 'x');
  EXPECT_EQ(readScript(line + "\r\n", "te"), (Strings{line, "end"}));
  EXPECT_EQ(readScript("\"" + line + "\"\r\n", "te"), (Strings{line, "end"}));
  EXPECT_EQ(readScript(line + "y\r\n", "t"), (Strings{"fail"}));
  EXPECT_EQ(readScript(std::string(1 << 20, '7'), "N"), (Strings{"fail"}));
}

// In pieces, an item of any length comes out as readTextItem would give it, each piece cut
// after a bounded amount of input: blanks inside kept, trailing ones dropped, zeros left out,
// however the pieces fall.
TEST(TextItems, PiecesGiveTheWholeItem) {
  struct Case {
    const char* name;
    std::string text;
    std::string item;
  } cases[] = {
      {"plain", "abc def,next", "abc def"},
      {"blanks across pieces", "a" + std::string(5000, ' ') + "b  \r\n", "a" + std::string(5000, ' ') + "b"},
      {"trailing blanks only", std::string(9000, ' ') + "z" + std::string(9000, ' ') + ",", "z"},
      {"zeros left out", std::string(10000, '\0') + "q" + std::string(10000, '\0') + "\r\n", "q"},
      {"quoted, commas and blanks kept", "\"a, b  \" ,x", "a, b  "},
      {"lone line feeds", "a\n\nb\r\n", "ab"},
  };
  for (const auto& c : cases) {
    for (size_t pieceSize : {1u, 3u, 7u, 4096u}) {
      File f = File::fromBytes(c.text);
      ItemPieces state;
      std::string whole, piece;
      size_t pieces = 0;
      while (readTextItemPiece(f, state, piece, pieceSize)) {
        EXPECT_LE(piece.size(), pieceSize) << c.name;
        whole += piece;
        ++pieces;
        ASSERT_LT(pieces, 100000u) << c.name;
      }
      whole += piece;
      EXPECT_EQ(whole, c.item) << c.name << ", pieces of " << pieceSize;
    }
  }
}

TEST(TextItems, WritingRules) {
  vk::testing::TempDir dir;
  {
    File f = File::open("rec.txt", OpenMode::write);
    writeTextItem(f, "Voss");
    writeNumberItem(f, 15);
    writeNumberItem(f, -3);
    writeNumberItem(f, 0);
    writeNumberItem(f, INT32_MIN);
    writeTextItem(f, "");
    f.close();
  }
  EXPECT_EQ(vk::testing::readFile("rec.txt"),
            "Voss\r\n 15 \r\n-3 \r\n 0 \r\n-2147483648 \r\n\r\n");
}

TEST(TextItems, WrittenItemsReadBackUnchanged) {
  vk::testing::TempDir dir;
  const std::string texts[] = {"Vera Castellan", "x", "", "\xB0\xDB\x01 cp437", "a\"b"};
  const int32_t numbers[] = {0, 1, -1, 32767, -32768, INT32_MAX, INT32_MIN, 1000000000};
  {
    File f = File::open("rec.txt", OpenMode::write);
    for (const auto& t : texts) writeTextItem(f, t);
    for (int32_t n : numbers) writeNumberItem(f, n);
    f.close();
  }
  File f = File::open("rec.txt", OpenMode::read);
  for (const auto& t : texts) EXPECT_EQ(readTextItem(f), t);
  for (int32_t n : numbers) EXPECT_EQ(readNumberItem(f, 32), n);
  EXPECT_TRUE(atEndOfData(f));
}

// Every prefix of a realistic record either reads in full or fails cleanly with a failure the
// trap understands; nothing else escapes and nothing reads past the data.
TEST(TextItems, EveryPrefixReadsOrFailsCleanly) {
  std::string record =
      "Nightjar\r\n 1200 \r\nCastellan Keep\r\n 3 \r\n 7 \r\n 25 \r\n 12 \r\n 9 \r\n"
      " 54000 \r\n 3000 \r\n 17 \r\n 4 \r\n 2 \r\n 1 \r\n 0 \r\n\"Iron, Gate\"\r\n 5 \r\n"
      "sword\r\n 8 \r\nshield\r\n\r\nnorth tower\r\n-2 \r\n 99 \r\nend of record\r\n";
  const char* script = "tNtnnnnnNNNnnnntntntttnnt";
  ASSERT_EQ(readScript(record, script).back(), "end of record");
  for (size_t len = 0; len <= record.size(); ++len) {
    File f = File::fromBytes(record.substr(0, len));
    try {
      for (const char* p = script; *p; ++p) {
        if (*p == 't') readTextItem(f);
        else readNumberItem(f, *p == 'n' ? 16 : 32);
      }
    } catch (const Failure& e) {
      EXPECT_TRUE(e.kind() == FailureKind::readPastEnd || e.kind() == FailureKind::overflow)
          << "prefix " << len << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace vk::items
