// SPDX-License-Identifier: MIT
#include "display/Tweets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Exercises the queue that feeds tweets to the band: who may leave it, in what order, what a full
// queue gives up and whom a change wakes. Tweets made here enter by Push at the end or PushFront
// at the head and leave through Pop, which looks at the head alone and hands out an ordinary one
// only when takeAny is true. All tests share the one global instance, so the fixture empties it
// before and after each of them.
std::unique_ptr<CTweet> MakeTweet(const char *text, bool system)
{
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strText = QString::fromUtf8(text);
    tweet->m_bSystem = system;
    return tweet;
}

// Pops with takeAny until nothing comes out, returning the texts in order.
std::vector<QString> Drain(CTweets &queue)
{
    std::vector<QString> texts;
    // Passing true lets ordinary lines out too, so null can only mean that the queue is empty.
    while (auto tweet = queue.Pop(true))
        texts.push_back(tweet->m_strText);
    return texts;
}

class TweetsTest : public ::testing::Test
{
protected:
    void SetUp() override { queue.Clear(); }
    void TearDown() override { queue.Clear(); }
    CTweets &queue = CTweets::GetInstance();
};

TEST_F(TweetsTest, EmptyQueuePopsNothingEitherWay)
{
    EXPECT_EQ(queue.Pop(false), nullptr);
    EXPECT_EQ(queue.Pop(true), nullptr);
}

TEST_F(TweetsTest, OrdinaryHeadWaitsUntilTakeAny)
{
    queue.Push(MakeTweet("a", false));
    // The refused tweet stays queued, which the next Pop relies on.
    EXPECT_EQ(queue.Pop(false), nullptr);
    auto tweet = queue.Pop(true);
    ASSERT_NE(tweet, nullptr);
    EXPECT_EQ(tweet->m_strText, "a");
}

TEST_F(TweetsTest, SystemHeadComesOutWhileStopped)
{
    queue.Push(MakeTweet("ordinary", false));
    queue.PushFront(MakeTweet("system", true));
    auto tweet = queue.Pop(false);
    ASSERT_NE(tweet, nullptr);
    EXPECT_EQ(tweet->m_strText, "system");
    EXPECT_EQ(queue.Pop(false), nullptr);
}

// A system tweet behind an ordinary one is not searched for; it gets past only by being pushed to
// the front.
TEST_F(TweetsTest, OnlyTheHeadIsExamined)
{
    queue.Push(MakeTweet("ordinary", false));
    queue.Push(MakeTweet("system behind", true));
    EXPECT_EQ(queue.Pop(false), nullptr);
}

// Each PushFront goes before the earlier ones, so "b" comes out ahead of "a", while Push keeps
// arrival order behind them.
TEST_F(TweetsTest, InsertionOrderAtEachEnd)
{
    queue.Push(MakeTweet("t1", false));
    queue.PushFront(MakeTweet("a", true));
    queue.Push(MakeTweet("t2", false));
    queue.PushFront(MakeTweet("b", true));
    EXPECT_EQ(Drain(queue), (std::vector<QString> { "b", "a", "t1", "t2" }));
}

TEST_F(TweetsTest, ClearRemovesSystemMessagesAndQueueIsReusable)
{
    queue.PushFront(MakeTweet("system", true));
    queue.Push(MakeTweet("t", false));
    queue.Clear();
    EXPECT_EQ(queue.Pop(true), nullptr);
    queue.Push(MakeTweet("again", false));
    EXPECT_EQ(Drain(queue), (std::vector<QString> { "again" }));
}

TEST_F(TweetsTest, PopBySerialTakesOnlyThatTweetWhileItIsTheHead)
{
    queue.Push(MakeTweet("ordinary", false));
    const quint64 ordinary = queue.GetHeadSerial();
    // Zero is kept for an empty queue, as the end of this test shows, so a queued tweet must have
    // another serial.
    ASSERT_NE(ordinary, 0u);
    // A tweet pushed ahead of it is another head, with a serial of its own.
    queue.PushFront(MakeTweet("system", true));
    const quint64 system = queue.GetHeadSerial();
    EXPECT_NE(system, ordinary);
    // The serial belongs to a tweet that is queued but no longer the head: nothing comes out, even
    // with takeAny, and both tweets stay.
    EXPECT_EQ(queue.Pop(true, ordinary), nullptr);
    EXPECT_EQ(queue.GetCount(), 2u);
    ASSERT_NE(queue.Pop(true, system), nullptr);
    // Only a copy is taken; the tweet remains the head and is popped by its serial next.
    EXPECT_EQ(queue.CopyHead()->m_strText, "ordinary");
    ASSERT_NE(queue.Pop(true, ordinary), nullptr);
    EXPECT_EQ(queue.GetHeadSerial(), 0u);
    EXPECT_FALSE(queue.CopyHead().has_value());
}

// A timeline busier than the band fills the queue up to its bound; from then on each new line
// costs the oldest ordinary one, and the count says how many went.
TEST_F(TweetsTest, FullQueueDropsItsOldestOrdinaryLineAndCountsIt)
{
    const std::size_t full = CTweets::MaxCount;
    const auto fill = [&] {
        queue.Clear();
        queue.PushFront(MakeTweet("system", true));
        // Starts at 1 because the system line already holds one place. The ordinary texts are then
        // "1", the oldest, up to full - 1.
        for (std::size_t i = 1; i < full; ++i)
            queue.Push(MakeTweet(QByteArray::number(qulonglong(i)).constData(), false));
        ASSERT_EQ(queue.GetCount(), full);
        ASSERT_EQ(queue.GetDroppedCount(), 0u);
    };
    // In both cases "1" is the line that goes. The system line ahead of it is spared, although it
    // was queued earlier.
    const struct
    {
        const char *name;
        bool front;
        const char *pushed;
        // The first three lines after the push.
        std::vector<QString> head;
    } cases[] = {
        { "a line at the end", false, "new", { "system", "2", "3" } },
        { "a system line at the front", true, "notice", { "notice", "system", "2" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        if (c.front)
            queue.PushFront(MakeTweet(c.pushed, true));
        else
            queue.Push(MakeTweet(c.pushed, false));
        EXPECT_EQ(queue.GetCount(), full);
        EXPECT_EQ(queue.GetDroppedCount(), 1u);
        std::vector<QString> lines = Drain(queue);
        ASSERT_EQ(lines.size(), full);
        EXPECT_EQ(std::vector<QString>(lines.begin(), lines.begin() + 3), c.head);
        // A push to the front leaves the newest ordinary line, numbered full - 1, at the end;
        // otherwise the pushed line itself is last.
        EXPECT_EQ(lines.back(), c.front ? QString::number(full - 1) : QString(c.pushed));
    }

    // The count goes on while the queue stays full, and starts again with Clear.
    fill();
    for (int i = 0; i < 10; ++i)
        queue.Push(MakeTweet("more", false));
    EXPECT_EQ(queue.GetCount(), full);
    EXPECT_EQ(queue.GetDroppedCount(), 10u);
    queue.Clear();
    EXPECT_EQ(queue.GetDroppedCount(), 0u);
}

// Every band asleep on the queue wakes when a line comes, while it waits and no longer.
TEST_F(TweetsTest, EveryWaiterWakesOnEachChangeUntilRemoved)
{
    const struct
    {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        { "a line pushed", [&] { queue.Push(MakeTweet("pushed", false)); } },
        { "a line pushed to the front", [&] { queue.PushFront(MakeTweet("front", true)); } },
        { "the queue cleared", [&] { queue.Clear(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // New signals for every case, so each generation counts from 0 and a single change must
        // bring it to exactly 1.
        const auto one = std::make_shared<CWakeSignal>();
        const auto two = std::make_shared<CWakeSignal>();
        const auto gone = std::make_shared<CWakeSignal>();
        queue.AddWaiter(one);
        queue.AddWaiter(gone);
        queue.AddWaiter(two);
        // Taken out from between the other two, to show that removal by pointer leaves its
        // neighbours registered.
        queue.RemoveWaiter(gone.get());
        c.change();
        queue.RemoveWaiter(one.get());
        queue.RemoveWaiter(two.get());
        EXPECT_EQ(one->GetGeneration(), 1u);
        EXPECT_EQ(two->GetGeneration(), 1u);
        EXPECT_EQ(gone->GetGeneration(), 0u);
        // Nobody is woken once removed; the queue no longer holds them.
        c.change();
        EXPECT_EQ(one->GetGeneration(), 1u);
        // The test's own pointer is the last one left, so the queue gave up its share on removal.
        EXPECT_EQ(one.use_count(), 1);
        EXPECT_EQ(gone.use_count(), 1);
    }
}

} // namespace
