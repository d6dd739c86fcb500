#include "common/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "common/failure.h"

namespace vk::common {
namespace {

TEST(NumberText, DigitsWithoutSignOrBlank) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"}, {7, "7"}, {2400, "2400"}, {115200, "115200"}, {-7, "7"},
      {INT32_MAX, "2147483647"}, {INT32_MIN, "2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberValue, ReadsTheNumberAtTheStart) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"3600", 3600},
      {"  3600", 3600},
      {"1 2", 12},
      {"\t4\n5", 45},
      {"2400 BAUD,N,8,1", 2400},
      {"-12.75", -12.75},
      {"+8", 8},
      {"- 5", -5},
      {".5", 0.5},
      {"60.5", 60.5},
      {"1.2.3", 1.2},
      {"12abc", 12},
      {"COM2", 0},
      {"GR", 0},
      {"", 0},
      {"-", 0},
      {".", 0},
      {"KB", 0},
      {"5-3", 5},
      {"1e3", 1},  // drop files hold plain decimals; an exponent is not read
      {std::string("7\0" "9", 3), 7},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(numberValue(c.text), c.value) << c.text;
}

TEST(NumberValue, HugeNumbersDoNotOverflowTheReader) {
  std::string forty(40, '9');
  EXPECT_DOUBLE_EQ(numberValue(forty), 1e40);
  std::string megabyte(1 << 20, '1');
  EXPECT_TRUE(std::isinf(numberValue(megabyte)));
  EXPECT_TRUE(std::isinf(numberValue("-" + megabyte)));
  EXPECT_LT(numberValue("-" + megabyte), 0);
}

TEST(Rounding, NearestWithHalvesToEven) {
  struct Case {
    double value;
    int32_t rounded;
  } cases[] = {
      {2.5, 2},   {3.5, 4},    {-2.5, -2}, {-3.5, -4}, {2.6, 3},         {2.4, 2},
      {0.5, 0},   {1.5, 2},    {-0.5, 0},  {60.5, 60}, {61.5, 62},       {-0.4, 0},
      {12.5, 12}, {13.5, 14},  {32767.4, 32767}, {-32768.5, -32768},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInt16(c.value), c.rounded) << c.value;
    EXPECT_EQ(roundToInt32(c.value), c.rounded) << c.value;
  }
  EXPECT_EQ(roundToInt32(2147483647.4), INT32_MAX);
  EXPECT_EQ(roundToInt32(-2147483648.5), INT32_MIN);
}

TEST(Rounding, OutOfRangeIsAnOverflowFailure) {
  const double tooBig16[] = {32767.5, 32768, -32768.6, -40000, 1e40, NAN, INFINITY, -INFINITY};
  for (double v : tooBig16) {
    try {
      roundToInt16(v);
      ADD_FAILURE() << v << " fitted 16 bits";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::overflow);
    }
  }
  EXPECT_THROW(roundToInt32(2147483647.5), Failure);
  EXPECT_THROW(roundToInt32(-2147483649.0), Failure);
  EXPECT_THROW(roundToInt32(NAN), Failure);
}

TEST(WholePart, RoundsTowardsMinusInfinity) {
  EXPECT_EQ(wholePartToInt32(59.9), 59);
  EXPECT_EQ(wholePartToInt32(-0.5), -1);
  EXPECT_EQ(wholePartToInt32(3600), 3600);
  EXPECT_EQ(wholePartToInt32(-2147483648.0), INT32_MIN);
  EXPECT_THROW(wholePartToInt32(2147483648.0), Failure);
  EXPECT_THROW(wholePartToInt32(NAN), Failure);
}

TEST(ScanDecimal, LongestNumberAtTheStart) {
  struct Case {
    const char* text;
    size_t used;
    double value;
  } cases[] = {
      {"15", 2, 15},     {"-3", 2, -3},    {"12.5", 4, 12.5}, {"1e3", 3, 1000},
      {"2D2", 3, 200},   {"1e", 1, 1},     {"1e+", 1, 1},     {"15gold", 2, 15},
      {"1.", 2, 1},      {"-.25", 4, -0.25}, {"+7", 2, 7},
  };
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(scanDecimal(c.text, v), c.used) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  const char* notNumbers[] = {"", "-", ".", "abc", " 1", "+", "e5"};
  for (const char* t : notNumbers) {
    double v = -99;
    EXPECT_EQ(scanDecimal(t, v), 0u) << t;
    EXPECT_EQ(v, -99) << t;
  }
  double v = 0;
  EXPECT_TRUE(parseDecimal("-32768", v));
  EXPECT_EQ(v, -32768);
  EXPECT_FALSE(parseDecimal("15 gold", v));
  EXPECT_FALSE(parseDecimal("", v));
}

}  // namespace
}  // namespace vk::common
