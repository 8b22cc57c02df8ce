/*
 * Checks that an edit guard takes the slideshow's lock and counts itself per thread, and that
 * preview calls and guards exclude each other. The lock is probed from a second thread, because a
 * recursive mutex would let its own thread in again.
 */
#include "EditorsTestSupport.h"
#include "LVEditGuard.h"
#include "LVModalEdit.h"

#include "CLVSlideshow.h"

#include <gtest/gtest.h>

TEST(LVEditGuard, HoldsTheSlideshowLockAndCountsPerThread)
{
    CLVSlideshow show;
    EXPECT_EQ(LVEditGuard::heldCount(), 0);
    EXPECT_FALSE(edtest::lockedElsewhere(show));
    {
        LVEditGuard outer(&show);
        LVEditGuard inner(&show); // recursive: an edit may call a guarded helper
        EXPECT_EQ(LVEditGuard::heldCount(), 2);
        EXPECT_TRUE(edtest::lockedElsewhere(show));
        // Starts at -1, so a 0 can only come from the other thread.
        int otherCount = -1;
        std::thread([&] { otherCount = LVEditGuard::heldCount(); }).join();
        EXPECT_EQ(otherCount, 0);
    }
    EXPECT_EQ(LVEditGuard::heldCount(), 0);
    EXPECT_FALSE(edtest::lockedElsewhere(show));
    {
        LVEditGuard none(nullptr); // no slideshow: counts all the same
        EXPECT_EQ(LVEditGuard::heldCount(), 1);
    }
}

TEST(LVEditGuardDeathTest, PreviewOperationUnderAGuardAborts)
{
    // The threadsafe style runs the death test in a freshly started process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CLVSlideshow show;
    LVEditGuard::checkNotHeld("pause"); // no guard: passes
    EXPECT_DEATH(
        {
            LVEditGuard guard(&show);
            LVEditGuard::checkNotHeld("pause");
        },
        "preview operation pause called while a slideshow edit is held");
}

TEST(LVRunModalEdit, PausesThenHoldsTheGuardForTheSessionOnly)
{
    CLVSlideshow show;
    edtest::FakePreview preview;
    bool ran = false;
    LVRunModalEdit(&preview, &show, [&] {
        ran = true;
        // FakePreview's pause checks that no guard is held, so pausing after taking the guard
        // would fail here.
        EXPECT_EQ(preview.log, (QStringList{"pause"}));
        EXPECT_EQ(LVEditGuard::heldCount(), 1);
        EXPECT_TRUE(edtest::lockedElsewhere(show));
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(LVEditGuard::heldCount(), 0);
    EXPECT_FALSE(edtest::lockedElsewhere(show));
}
