#include "caller/door_info_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace vk::caller {
namespace {

TEST(FixedText, CodeZeroUntilStoredThenCutOrPadded) {
  FixedText<30> name;
  EXPECT_EQ(name.view(), std::string(30, '\0'));
  name = "Mr. SysOp";
  EXPECT_EQ(name.view(), "Mr. SysOp" + std::string(21, ' '));
  name = std::string(35, 'N');
  EXPECT_EQ(name.view(), std::string(30, 'N'));
  name = "";
  EXPECT_EQ(name.view(), std::string(30, ' '));
  name = std::string("\xDB\0x", 3);  // bytes stay bytes: code page 437, zero included
  EXPECT_EQ(name.view(), std::string("\xDB\0x", 3) + std::string(27, ' '));
}

// The fields are of fixed widths: numbers are held at their bounds, names cut to their lengths.
static_assert(std::is_same_v<decltype(DoorInfo::secondsLeft), int32_t>);
static_assert(std::is_same_v<decltype(DoorInfo::connectSpeed), int32_t>);
static_assert(std::is_same_v<decltype(DoorInfo::portSpeed), int32_t>);
static_assert(std::is_same_v<decltype(DoorInfo::openSpeed), int32_t>);
static_assert(std::is_same_v<decltype(DoorInfo::comPort), int16_t>);
static_assert(std::is_same_v<decltype(DoorInfo::localMode), int16_t>);
static_assert(decltype(DoorInfo::userName)::size() == 30);
static_assert(decltype(DoorInfo::userRealName)::size() == 40);
static_assert(decltype(DoorInfo::bbsName)::size() == 40);
static_assert(decltype(DoorInfo::sysopName)::size() == 40);

TEST(DoorInfo, AllZeroAtStartAndAfterReset) {
  doorInfo.secondsLeft = 5;
  doorInfo.userName = "x";
  doorInfo.doorTitle = "t";
  doorInfo.localMode = kTrue;
  resetDoorInfo();
  EXPECT_EQ(doorInfo.secondsLeft, 0);
  EXPECT_EQ(doorInfo.userName.view(), std::string(30, '\0'));
  EXPECT_EQ(doorInfo.sysopName.view(), std::string(40, '\0'));
  EXPECT_TRUE(doorInfo.doorTitle.empty());
  EXPECT_FALSE(isTrue(doorInfo.localMode));
  EXPECT_TRUE(isTrue(1));
  EXPECT_TRUE(isTrue(kTrue));
  EXPECT_FALSE(isTrue(kFalse));
}

}  // namespace
}  // namespace vk::caller
