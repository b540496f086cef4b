// SPDX-License-Identifier: MIT
#include "display/Tweets.h"

CTweets &CTweets::GetInstance()
{
    static CTweets instance;
    return instance;
}

void CTweets::Push(std::unique_ptr<CTweet> tweet)
{
    std::lock_guard guard(m_lock);
    tweet->m_nSerial = ++m_nLastSerial;
    m_tweets.AddTail(std::move(tweet));
}

void CTweets::PushFront(std::unique_ptr<CTweet> tweet)
{
    std::lock_guard guard(m_lock);
    tweet->m_nSerial = ++m_nLastSerial;
    m_tweets.AddHead(std::move(tweet));
}

std::unique_ptr<CTweet> CTweets::Pop(bool takeAny, quint64 serial)
{
    std::lock_guard guard(m_lock);
    const CTweet *head = m_tweets.GetHead();
    if (head == nullptr || !(head->m_bSystem || takeAny))
        return nullptr;
    if (serial != 0 && head->m_nSerial != serial)
        return nullptr;
    return m_tweets.RemoveHead();
}

void CTweets::Clear()
{
    std::lock_guard guard(m_lock);
    m_tweets.RemoveAll();
}

std::optional<CTweet> CTweets::CopyHead()
{
    std::lock_guard guard(m_lock);
    if (const CTweet *head = m_tweets.GetHead())
        return *head;
    return std::nullopt;
}

quint64 CTweets::GetHeadSerial()
{
    std::lock_guard guard(m_lock);
    const CTweet *head = m_tweets.GetHead();
    return head != nullptr ? head->m_nSerial : 0;
}

std::size_t CTweets::GetCount()
{
    std::lock_guard guard(m_lock);
    return m_tweets.GetCount();
}
