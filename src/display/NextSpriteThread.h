// SPDX-License-Identifier: MIT
#pragma once

#include "display/SpriteBuilder.h"
#include "display/WorkThread.h"

#include <QImage>

#include <condition_variable>
#include <memory>
#include <mutex>

class CTweets;

// Builds the sprite of the tweet at the head of the display queue before the band has room for
// it, so no frame waits for text layout. The tweet stays queued until its sprite is taken.
class CNextSpriteThread : public CWorkThread
{
public:
    // builder must not change while the thread runs.
    CNextSpriteThread(CTweets &queue, const CSpriteBuilder &builder);
    ~CNextSpriteThread() override;

    // Takes the head from the queue with its sprite when that is built; otherwise null, and the
    // build is under way. Without the thread running (frames driven one by one) it builds here.
    // A tweet whose bitmap cannot be had is taken and dropped, with null.
    std::unique_ptr<QImage> Take(bool takeAny);
    // True while the head's sprite is asked for and not yet built.
    bool IsBuilding();
    // Forgets a sprite built with settings that have changed since.
    void Discard();

    void Run() override;
    void Stop() override;
    int GetPriority() const override;

protected:
    void OnStopRequested() override;

private:
    // Wakes the thread to build the head's sprite; with m_lock held.
    void Want();
    void BuildHead();

    CTweets &m_queue;
    const CSpriteBuilder &m_builder;

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bWanted = false;
    // The sprite of the tweet with serial m_nReadySerial, or 0 for none.
    std::unique_ptr<QImage> m_pReady;
    quint64 m_nReadySerial = 0;
};
