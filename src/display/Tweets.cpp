#include "display/Tweets.h"

CTweets &CTweets::GetInstance()
{
    static CTweets instance;
    return instance;
}

void CTweets::Push(std::unique_ptr<CTweet> tweet)
{
    std::lock_guard guard(m_lock);
    m_tweets.AddTail(std::move(tweet));
}

void CTweets::PushFront(std::unique_ptr<CTweet> tweet)
{
    std::lock_guard guard(m_lock);
    m_tweets.AddHead(std::move(tweet));
}

std::unique_ptr<CTweet> CTweets::Pop(bool takeAny)
{
    std::lock_guard guard(m_lock);
    const CTweet *head = m_tweets.GetHead();
    if (head == nullptr || !(head->m_bSystem || takeAny))
        return nullptr;
    return m_tweets.RemoveHead();
}

void CTweets::Clear()
{
    std::lock_guard guard(m_lock);
    m_tweets.RemoveAll();
}
