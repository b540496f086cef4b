// SPDX-License-Identifier: MIT
#include "display/NextSpriteThread.h"
#include "display/Tweets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

std::unique_ptr<CTweet> MakeTweet(const QString &name, bool system = false)
{
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = name;
    tweet->m_strText = QStringLiteral("text of ") + name;
    tweet->m_bSystem = system;
    return tweet;
}

// The thread builds while the test asks, the way the render thread asks once per frame.
class NextSpriteThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue.Clear();
        builder.SetKeywordColorLookup([this](const QString &name, const QString &) {
            std::lock_guard guard(lock);
            built << name;
            return 0xFFFFFFFFu;
        });
        next.Start();
    }
    void TearDown() override
    {
        next.Stop();
        queue.Clear();
    }

    // Asks until a sprite comes out or the build it waits for is done without one.
    std::unique_ptr<QImage> TakeWhenBuilt(bool takeAny)
    {
        for (int wait = 0; wait < 1000; ++wait) {
            if (std::unique_ptr<QImage> sprite = next.Take(takeAny))
                return sprite;
            if (!next.IsBuilding() && wait > 0)
                return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return nullptr;
    }

    QStringList Built()
    {
        std::lock_guard guard(lock);
        return built;
    }

    // Measured apart, so the list of builds stays the thread's own.
    int WidthOf(const QString &name) { return CSpriteBuilder().Build(*MakeTweet(name))->width(); }

    CTweets &queue = CTweets::GetInstance();
    CSpriteBuilder builder;
    CNextSpriteThread next { queue, builder };
    std::mutex lock;
    QStringList built;
};

TEST_F(NextSpriteThreadTest, TweetStaysQueuedUntilItsSpriteIsBuilt)
{
    queue.Push(MakeTweet("ann"));
    // The first ask only starts the build.
    EXPECT_EQ(next.Take(true), nullptr);
    EXPECT_EQ(queue.GetCount(), 1u);
    const std::unique_ptr<QImage> sprite = TakeWhenBuilt(true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width(), WidthOf("ann"));
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(Built(), QStringList { "ann" });
}

// The band may have gone to sleep when it found the sprite still being built: a finished one
// wakes it.
TEST_F(NextSpriteThreadTest, FinishedSpriteWakesTheBand)
{
    const auto built = std::make_shared<CWakeSignal>();
    CNextSpriteThread woken(queue, builder, built);
    woken.Start();
    queue.Push(MakeTweet("bea"));
    const CWakeSignal::Generation seen = built->GetGeneration();
    EXPECT_EQ(woken.Take(true), nullptr);
    for (int wait = 0; wait < 2000 && built->GetGeneration() == seen; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(built->GetGeneration(), seen);
    EXPECT_NE(woken.Take(true), nullptr);
}

TEST_F(NextSpriteThreadTest, NextIsBuiltAsSoonAsTheOneBeforeIsTaken)
{
    queue.Push(MakeTweet("first"));
    queue.Push(MakeTweet("second"));
    ASSERT_NE(TakeWhenBuilt(true), nullptr);
    // Nobody asks again, yet the new head is built while the first scrolls in.
    for (int wait = 0; wait < 1000 && Built().size() < 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Built(), (QStringList { "first", "second" }));
    EXPECT_EQ(queue.GetCount(), 1u);
}

TEST_F(NextSpriteThreadTest, ASpriteBuiltForAnEarlierHeadIsNeverShown)
{
    // While stopped the ordinary tweet is built ahead but stays queued.
    queue.Push(MakeTweet("ordinary"));
    EXPECT_EQ(TakeWhenBuilt(false), nullptr);
    EXPECT_EQ(Built(), QStringList { "ordinary" });
    EXPECT_EQ(queue.GetCount(), 1u);

    // A system message pushed to the front comes first, with its own sprite.
    queue.PushFront(MakeTweet("system-message-first", true));
    std::unique_ptr<QImage> sprite = TakeWhenBuilt(false);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width(), WidthOf("system-message-first"));
    sprite = TakeWhenBuilt(true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width(), WidthOf("ordinary"));

    // Emptied and filled again: the ready sprite of a tweet that is gone does not come out.
    queue.Push(MakeTweet("gone"));
    EXPECT_EQ(TakeWhenBuilt(false), nullptr);
    queue.Clear();
    queue.Push(MakeTweet("a-much-longer-name-than-gone"));
    sprite = TakeWhenBuilt(true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width(), WidthOf("a-much-longer-name-than-gone"));
    EXPECT_EQ(Built(),
        (QStringList { "ordinary", "system-message-first", "ordinary", "gone",
            "a-much-longer-name-than-gone" }));
}

TEST_F(NextSpriteThreadTest, ANewBuilderBuildsTheHeadAgainWithIt)
{
    queue.Push(MakeTweet("ann"));
    // Built ahead with the first builder; an ordinary tweet stays queued before Start.
    EXPECT_EQ(TakeWhenBuilt(false), nullptr);
    CSpriteBuilder measure;
    measure.SetDevicePixelRatio(2);
    const int doubleWidth = measure.Build(*MakeTweet("ann"))->width();

    CSpriteBuilder doubled = builder;
    doubled.SetDevicePixelRatio(2);
    doubled.SetKeywordColorLookup([this](const QString &name, const QString &) {
        std::lock_guard guard(lock);
        built << QStringLiteral("again ") + name;
        return 0xFFFFFFFFu;
    });
    next.SetBuilder(doubled);
    const std::unique_ptr<QImage> sprite = TakeWhenBuilt(true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width(), doubleWidth);
    EXPECT_EQ(Built(), (QStringList { "ann", "again ann" }));
}

} // namespace
