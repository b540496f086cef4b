// SPDX-License-Identifier: MIT
#include "display/NextSpriteThread.h"

#include "display/Tweets.h"

CNextSpriteThread::CNextSpriteThread(CTweets &queue, const CSpriteBuilder &builder,
                                     std::shared_ptr<CWakeSignal> built)
    : m_queue(queue), m_builder(builder)
{
    m_pHandOver->built = std::move(built);
}

CNextSpriteThread::~CNextSpriteThread()
{
    Stop();
}

std::unique_ptr<QImage> CNextSpriteThread::Take(bool takeAny)
{
    const quint64 head = m_queue.GetHeadSerial();
    if (head == 0)
        return nullptr;
    if (!IsRunning())
        BuildHead(nullptr, m_queue, &m_builder, *m_pHandOver);
    CHandOver &handOver = *m_pHandOver;
    std::lock_guard guard(handOver.lock);
    if (handOver.readySerial != head) {
        Want();
        return nullptr;
    }
    if (!m_queue.Pop(takeAny, head))
        return nullptr;
    handOver.readySerial = 0;
    // The next one is built while this one scrolls in, long before there is room for it.
    if (m_queue.GetHeadSerial() != 0)
        Want();
    return std::move(handOver.ready);
}

void CNextSpriteThread::Want()
{
    if (!IsRunning())
        return;
    m_pHandOver->wanted = true;
    m_pHandOver->wake.notify_one();
}

bool CNextSpriteThread::IsBuilding()
{
    std::lock_guard guard(m_pHandOver->lock);
    return IsRunning() && m_pHandOver->wanted;
}

void CNextSpriteThread::Discard()
{
    std::lock_guard guard(m_pHandOver->lock);
    m_pHandOver->ready.reset();
    m_pHandOver->readySerial = 0;
}

void CNextSpriteThread::SetBuilder(const CSpriteBuilder &builder)
{
    auto copy = std::make_shared<const CSpriteBuilder>(builder);
    std::lock_guard guard(m_pHandOver->lock);
    m_pHandOver->builder = std::move(copy);
    m_pHandOver->ready.reset();
    m_pHandOver->readySerial = 0;
}

CWorkThread::Job CNextSpriteThread::MakeJob()
{
    SetBuilder(m_builder);
    return [&queue = m_queue, handOver = m_pHandOver](CStopState &stop) {
        for (;;) {
            {
                std::unique_lock guard(handOver->lock);
                handOver->wake.wait(guard, [&] { return handOver->wanted || stop.IsSet(); });
            }
            BuildHead(&stop, queue, nullptr, *handOver);
            // A tweet pushed to the front meanwhile is the next one to build.
            const bool running = stop.Commit([&] {
                std::lock_guard guard(handOver->lock);
                const quint64 head = queue.GetHeadSerial();
                handOver->wanted = head != 0 && head != handOver->readySerial;
            });
            if (!running)
                return;
        }
    };
}

void CNextSpriteThread::BuildHead(
    CStopState *stop, CTweets &queue, const CSpriteBuilder *builder, CHandOver &handOver)
{
    if (stop != nullptr && stop->IsSet())
        return;
    const std::optional<CTweet> head = queue.CopyHead();
    if (!head)
        return;
    std::shared_ptr<const CSpriteBuilder> runBuilder;
    {
        std::lock_guard guard(handOver.lock);
        if (handOver.readySerial == head->m_nSerial)
            return;
        runBuilder = handOver.builder;
    }
    std::unique_ptr<QImage> sprite = (builder != nullptr ? *builder : *runBuilder).Build(*head);
    bool handed = false;
    const auto hand = [&] {
        std::lock_guard guard(handOver.lock);
        // Built with rules or fonts the band has replaced meanwhile.
        if (builder == nullptr && handOver.builder != runBuilder)
            return;
        handOver.ready = std::move(sprite);
        handOver.readySerial = head->m_nSerial;
        handed = true;
    };
    if (stop != nullptr)
        stop->Commit(hand);
    else
        hand();
    // The band may have found nothing to do and gone to sleep while this was built.
    if (handed && handOver.built)
        handOver.built->Wake();
}

void CNextSpriteThread::OnStopRequested()
{
    // Under the lock, so the thread cannot miss the wake-up between its check and its wait.
    std::lock_guard guard(m_pHandOver->lock);
    m_pHandOver->wake.notify_all();
}

int CNextSpriteThread::GetPriority() const
{
    // Below the render thread, which then takes the processor back as soon as a frame is due.
    return -5;
}
