#include "game/character_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "support/sample_record.h"
#include "support/temp_dir.h"

namespace vk::game {
namespace {

using vk::testing::join;
using vk::testing::readFile;
using vk::testing::sampleLines;
using vk::testing::TempDir;
using vk::testing::writeFile;

TEST(RecordFile, NamedByNodeDat) {
  struct Case {
    std::string nodeDat;
    const char* name;
  } cases[] = {
      {"node7.def\r\n", "node7.def"},
      {"\r\nother.def\r\n", "node3.def"},  // an empty first line: the default
      {" C:\\GAME\\NODE3.DEF  \r\n", "C:\\GAME\\NODE3.DEF"},
      {"data/rec.def", "data/rec.def"},
      {"a.def,b.def\r\n", "a.def"},  // read as the item rules say
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile("node.dat", c.nodeDat);
    EXPECT_EQ(findRecordFile(), c.name) << c.nodeDat;
  }
  for (const char* bad : {"", "   "}) {
    TempDir dir;
    writeFile("NODE.DAT", bad);
    EXPECT_THROW(findRecordFile(), Failure) << "'" << bad << "'";
  }
  TempDir dir;
  EXPECT_THROW(findRecordFile(), Failure);
}

TEST(RecordFile, ReadsEveryItemAtItsWidth) {
  TempDir dir;
  writeFile("node3.def", join(sampleLines()));
  CharacterRecord r = readCharacterRecord("NODE3.DEF");
  EXPECT_EQ(r.item01, "Nightjar");
  EXPECT_EQ(r.item02, 125400);
  EXPECT_EQ(r.hitPoints, 100);
  EXPECT_EQ(r.rewardTotal, 3000);
  EXPECT_EQ(r.item16, "Voss, Aldric");  // a comma does not end a record line
  EXPECT_EQ(r.item21, "");
  EXPECT_EQ(r.item23, -2);
  EXPECT_EQ(r.item25, "Born under the red moon");
}

TEST(RecordFile, WrittenAndReadAgainGivesTheSameValues) {
  TempDir dir;
  writeFile("node3.def", join(sampleLines()));
  CharacterRecord r = readCharacterRecord("node3.def");
  r.rewardTotal = 2147483647;
  r.item04 = -32768;
  r.item03 = "\xB0\xB1 code page 437 \xDB";
  writeCharacterRecord("node3.def", r);
  EXPECT_EQ(readCharacterRecord("node3.def"), r);
  std::string written = readFile("node3.def");
  EXPECT_EQ(written.substr(0, 20), "Nightjar\r\n 125400 \r\n");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 25);
}

TEST(RecordFile, LineRules) {
  struct Case {
    const char* name;
    int line;
    std::string text;
    bool ok;
    int32_t value;  // of line 6 (16-bit) or line 10 (32-bit)
  } cases[] = {
      {"half to even down", 6, "12.5", true, 12},
      {"half to even up", 6, "13.5", true, 14},
      {"lowest 16-bit", 6, "-32768", true, -32768},
      {"16-bit overflow", 6, "32768", false, 0},
      {"empty line is 0", 6, "", true, 0},
      {"blanks only is 0", 6, "   ", true, 0},
      {"blanks and tabs after", 6, "15 \t", true, 15},
      {"tabs and blanks after", 6, "15\t \t", true, 15},
      {"tabs and blanks around", 10, "\t 4000 \t ", true, 4000},
      {"exponent", 10, "1.5E3", true, 1500},
      {"32-bit overflow", 10, "2147483648", false, 0},
      {"forty digits", 10, std::string(40, '9'), false, 0},
      {"a word after the number", 6, "15 gold", false, 0},
      {"not a number", 6, "lots", false, 0},
      {"comma in a number line", 10, "1,000", false, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto lines = sampleLines();
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    writeFile("node3.def", join(lines));
    if (!c.ok) {
      EXPECT_THROW(readCharacterRecord("node3.def"), Failure) << c.name;
      continue;
    }
    CharacterRecord r = readCharacterRecord("node3.def");
    EXPECT_EQ(c.line == 6 ? r.hitPoints : r.rewardTotal, c.value) << c.name;
  }
}

// A text the parent game wrote between double quotes, blanks at its ends, is written back so
// that it reads the same: the record read, written and read again is the same record.
TEST(RecordFile, QuotedTextsReadBackTheSame) {
  TempDir dir;
  auto lines = sampleLines();
  lines[0] = "\"  Nightjar \"";
  lines[2] = "\"\tSellsword\"";
  lines[15] = "\"Voss,  Aldric  \"";
  lines[24] = "\" \"";
  writeFile("node3.def", join(lines));
  CharacterRecord r = readCharacterRecord("node3.def");
  EXPECT_EQ(r.item01, "  Nightjar ");
  writeCharacterRecord("node3.def", r);
  CharacterRecord again = readCharacterRecord("node3.def");
  EXPECT_EQ(again.item01, "  Nightjar ");
  EXPECT_EQ(again.item03, "\tSellsword");
  EXPECT_EQ(again.item16, "Voss,  Aldric  ");
  EXPECT_EQ(again.item25, " ");
  EXPECT_EQ(again.item18, "Longsword");
  EXPECT_EQ(readFile("node3.def").find("\r\nLongsword\r\n") != std::string::npos, true);  // as it was
}

TEST(RecordFile, TextLinesLoseOnlyTheirOuterBlanks) {
  TempDir dir;
  auto lines = sampleLines();
  lines[0] = "   Vera   ";
  lines[2] = "\"Iron, Gate\"";
  lines[17] = std::string("Long\0sword", 10);
  writeFile("node3.def", join(lines));
  CharacterRecord r = readCharacterRecord("node3.def");
  EXPECT_EQ(r.item01, "Vera");
  EXPECT_EQ(r.item03, "Iron, Gate");
  EXPECT_EQ(r.item18, "Longsword");
}

TEST(RecordFile, ShortFilesFailAndAreLeftAlone) {
  std::string full = join(sampleLines());
  TempDir dir;
  // Every cut short of the 25th line fails; the file is never touched.
  size_t lastLineStart = full.rfind("Born");
  for (size_t len = 0; len < lastLineStart; len += 7) {
    std::string cut = full.substr(0, len);
    writeFile("node3.def", cut);
    EXPECT_THROW(readCharacterRecord("node3.def"), Failure) << len;
    EXPECT_EQ(readFile("node3.def"), cut);
  }
  // The 25th line without its CR LF reads in full.
  writeFile("node3.def", full.substr(0, full.size() - 2));
  EXPECT_EQ(readCharacterRecord("node3.def").item25, "Born under the red moon");
  // Lines past the 25th are not read.
  writeFile("node3.def", full + "extra\r\n");
  EXPECT_EQ(readCharacterRecord("node3.def").item25, "Born under the red moon");
  // A byte 26 ends the data.
  writeFile("node3.def", full.substr(0, lastLineStart) + "\x1A" "Born\r\n");
  EXPECT_THROW(readCharacterRecord("node3.def"), Failure);
  // Lone line feeds are no line ends in an item file.
  writeFile("node3.def", join(sampleLines(), "\n"));
  EXPECT_THROW(readCharacterRecord("node3.def"), Failure);
  EXPECT_THROW(readCharacterRecord("missing.def"), Failure);
}

}  // namespace
}  // namespace vk::game
