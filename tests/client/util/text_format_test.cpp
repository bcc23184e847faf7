/*
 * Checks how TextFormat::Format replaces numbered items, each with an optional alignment and
 * number format, inside otherwise literal text. Items may repeat or come in any order, and a
 * pattern such as "###,###" still writes nothing for zero. Patterns that cannot be filled must
 * throw std::invalid_argument.
 */
#include "client/util/text_format.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(TextFormatTest, FillsItemsInChineseTexts) {
  EXPECT_EQ(TextFormat::Format("第{0}天", 3), "第3天");
  EXPECT_EQ(TextFormat::Format("{0}/{1}", 2, 5), "2/5");
  EXPECT_EQ(TextFormat::Format("{1}{0}{1}", "a", "b"), "bab");
  EXPECT_EQ(TextFormat::Format("+{0:###,###}", 1234567), "+1,234,567");
  EXPECT_EQ(TextFormat::Format("红包池  {0:###,###}", 0), "红包池  ");
  EXPECT_EQ(TextFormat::Format("{0:D2}:{1:D2}", 1, 5), "01:05");
  EXPECT_EQ(TextFormat::Format("{0}元", "0.30"), "0.30元");
  EXPECT_EQ(TextFormat::Format("invite_rank_tips_{0}", 20261223), "invite_rank_tips_20261223");
  EXPECT_EQ(TextFormat::Format("rewardType={0} rewardAmount{1}", "Money", 0.5f), "rewardType=Money rewardAmount0.5");
  EXPECT_EQ(TextFormat::Format("转<color=#FE1E68>{0}</color>次转盘", 3), "转<color=#FE1E68>3</color>次转盘");
  EXPECT_EQ(TextFormat::Format("{0} {1}", true, 'x'), "True x");
  EXPECT_EQ(TextFormat::Format("no items"), "no items");
}

TEST(TextFormatTest, BracesAndAlignment) {
  // The outer pairs are escaped braces and the inner one is the item. Below, a positive width pads
  // on the left and a negative one on the right.
  EXPECT_EQ(TextFormat::Format("{{{0}}}", 1), "{1}");
  EXPECT_EQ(TextFormat::Format("[{0,5}]", 42), "[   42]");
  EXPECT_EQ(TextFormat::Format("[{0,-5}]", 42), "[42   ]");
  // Alignment counts characters: two Chinese characters are two, not six bytes.
  EXPECT_EQ(TextFormat::Format("[{0,4}]", "红包"), "[  红包]");
  EXPECT_EQ(TextFormat::Format("[{0,6:F2}]", 1.5), "[  1.50]");
}

TEST(TextFormatTest, MalformedPatternsThrow) {
  // "{1}" is well formed, but only item 0 is passed, so its index is what fails.
  for (const char* bad : {"{0", "{1}", "{x}", "a}b", "{-1}", "{0,x}", "{}"})
    EXPECT_THROW(TextFormat::Format(bad, 1), std::invalid_argument) << bad;
}

}  // namespace
