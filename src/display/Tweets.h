#pragma once

#include "display/AutoDeletePtrList.h"
#include "display/Tweet.h"

#include <memory>
#include <mutex>

// The one display queue: producers push at either end, the render thread pops the head.
class CTweets
{
public:
    static CTweets &GetInstance();

    void Push(std::unique_ptr<CTweet> tweet);
    void PushFront(std::unique_ptr<CTweet> tweet);
    // Only the head is looked at: an ordinary tweet there blocks until takeAny is true.
    std::unique_ptr<CTweet> Pop(bool takeAny);
    void Clear();

private:
    CTweets() = default;

    std::mutex m_lock;
    CAutoDeletePtrList<CTweet> m_tweets;
};
