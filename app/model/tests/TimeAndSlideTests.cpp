#include "CLVColorSlide.h"
#include "CLVMusicSlide.h"
#include "CLVPictrueSlide.h"
#include "LVTime.h"

#include <gtest/gtest.h>

namespace {

TEST(LVTime, TotalsPartsAndRefusals)
{
    struct Case {
        int64_t total;
        int64_t h, m, s, ms;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0}, {999, 0, 0, 0, 999}, {3723004, 1, 2, 3, 4}, {86399999, 23, 59, 59, 999},
        {360000000, 100, 0, 0, 0},
    };
    for (const auto& c : cases) {
        LVTime t(c.total);
        EXPECT_EQ(t.getHour(), c.h) << c.total;
        EXPECT_EQ(t.getMinute(), c.m) << c.total;
        EXPECT_EQ(t.getSecond(), c.s) << c.total;
        EXPECT_EQ(t.getMsec(), c.ms) << c.total;
        EXPECT_EQ(t.getTime(), c.total);
    }
    EXPECT_EQ(LVTime(-1).getTime(), 0);
    LVTime t(5000);
    EXPECT_FALSE(t.setTime(-5));
    EXPECT_EQ(t.getTime(), 5000);
    t += -6000;
    EXPECT_EQ(t.getTime(), 5000);
    t += 250;
    EXPECT_EQ(t.getTime(), 5250);
    EXPECT_FALSE(t.setTime(1, 60, 0, 0)); // minute refused, others stored
    EXPECT_FALSE(t.setMsec(1000));
    // Ticks: 100 ns units, truncating toward zero.
    EXPECT_EQ(LVTime::msToTicks(2000), 20000000);
    EXPECT_EQ(LVTime::ticksToMs(400000), 40);
    EXPECT_EQ(LVTime::ticksToMs(-9999), 0);
    EXPECT_EQ(LVTime::ticksToMs(-10000), -1);
}

TEST(Slides, TransitionRulesAndKeepTimes)
{
    CLVPictrueSlide s;
    EXPECT_EQ(s.getTransitionID(), nullptr);
    EXPECT_TRUE(s.setKeepTime(LVTime(2000)));
    EXPECT_FALSE(s.setKeepTime(LVTime(0)));
    EXPECT_EQ(s.getKeepTime().getTime(), 2000);
    EXPECT_EQ(s.getSlideKeepTime().getTime(), 2000);
    EXPECT_FALSE(s.setTsBeginTime(LVTime(100))); // no transition ID yet
    s.setTransitionID("1003");
    EXPECT_TRUE(s.setTsKeepTime(LVTime(1000)));
    EXPECT_EQ(s.getSlideKeepTime().getTime(), 3000);
    s.setTransitionID(nullptr);
    EXPECT_STREQ(s.getTransitionID(), "empty effect");
    EXPECT_EQ(s.getTsKeepTime().getTime(), 0);
    EXPECT_EQ(s.getSlideKeepTime().getTime(), 2000);
    EXPECT_FALSE(s.setTsKeepTime(LVTime(500)));
    EXPECT_TRUE(s.setTsBeginTime(LVTime(500)));

    CLVColorSlide a, b;
    EXPECT_STREQ(a.getID(), b.getID());
    EXPECT_STREQ(a.getID(), "lv_color_resource_id");
    EXPECT_EQ(a.getType(), LV_RESOURCE_COLOR);
    EXPECT_TRUE(a.getColorImage().isNull());
    a.setColorComponents(1.0, 0.5, 0.0, 1.0);
    const QImage img = a.getColorImage();
    ASSERT_EQ(img.size(), QSize(720, 480));
    EXPECT_EQ(img.pixelColor(100, 100), QColor(255, 128, 0));

    CLVMusicSlide m;
    EXPECT_EQ(m.getType(), LV_RESOURCE_MUSIC);
    EXPECT_EQ(m.getID(), nullptr);
    EXPECT_EQ(m.getTrackIndex(), 0);
}

} // namespace
