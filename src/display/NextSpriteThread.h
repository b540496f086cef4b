// SPDX-License-Identifier: MIT
#pragma once

#include "display/SpriteBuilder.h"
#include "display/WakeSignal.h"
#include "platform/WorkThread.h"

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
    // queue outlives every run. A run builds with a copy of builder taken at Start, or the one
    // SetBuilder gave since, so the band may change its own at once. built, if any, is woken
    // whenever a sprite is ready.
    CNextSpriteThread(CTweets &queue, const CSpriteBuilder &builder,
                      std::shared_ptr<CWakeSignal> built = nullptr);
    ~CNextSpriteThread() override;

    // Takes the head from the queue with its sprite when that is built; otherwise null, and the
    // build is under way. Without the thread running (frames driven one by one) it builds here.
    // A tweet whose bitmap cannot be had is taken and dropped, with null.
    std::unique_ptr<QImage> Take(bool takeAny);
    // True while the head's sprite is asked for and not yet built.
    bool IsBuilding();
    // Forgets a sprite built with settings that have changed since.
    void Discard();
    // The running thread's next builds use a copy of builder; a sprite built or being built with
    // the one before is dropped.
    void SetBuilder(const CSpriteBuilder &builder);

protected:
    Job MakeJob() override;
    int GetPriority() const override;
    void OnStopRequested() override;

private:
    // What the thread hands over to the band; shared with the runs, which write it only through
    // their stop state.
    struct CHandOver
    {
        std::mutex lock;
        std::condition_variable wake;
        bool wanted = false;
        // The sprite of the tweet with serial readySerial, or 0 for none.
        std::unique_ptr<QImage> ready;
        quint64 readySerial = 0;
        // What the thread builds with: replaced whole, never changed in place.
        std::shared_ptr<const CSpriteBuilder> builder;
        // Set before the first run, never changed.
        std::shared_ptr<CWakeSignal> built;
    };

    // Wakes the thread to build the head's sprite; with the hand-over's lock held.
    void Want();
    // stop is the run's, or null when building on the band's own thread with builder. A run
    // builds with the hand-over's builder.
    static void BuildHead(
        CStopState *stop, CTweets &queue, const CSpriteBuilder *builder, CHandOver &handOver);

    CTweets &m_queue;
    const CSpriteBuilder &m_builder;
    const std::shared_ptr<CHandOver> m_pHandOver = std::make_shared<CHandOver>();
};
