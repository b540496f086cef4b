#pragma once

#include "display/AutoDeletePtrList.h"
#include "display/DibSection.h"
#include "display/Tweet.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// The scrolling band without its window: sprites, the frame they are composed into, and the loop
// that moves them. Everything here runs on the render thread once the loop has started.
class CBandRenderer
{
public:
    // One tweet on its way across the band, rendered once.
    class CSprite
    {
    public:
        std::unique_ptr<QImage> m_pBitmap;
        int m_nX = 0;
    };

    // Receives each finished frame (premultiplied) on the render thread; only the columns in
    // `changed` differ from the frame handed over before.
    class CPresenter
    {
    public:
        virtual ~CPresenter() = default;
        virtual void Present(const CDibSection &frame, const QRect &changed) = 0;
    };

    using Clock = std::chrono::steady_clock;
    using KeywordColorLookup = std::function<QRgb(const QString &name, const QString &text)>;

    static constexpr int FrameMs = 17;
    // Frame period while nothing is on the band: only the display queue is looked at.
    static constexpr int IdleFrameMs = 100;
    static constexpr int Step = 3;
    static constexpr QRgb NameColor = 0xFF8BBBEB;
    static constexpr QRgb NoIconColor = 0x80FFFFFF;
    // Icons are drawn this wide and high.
    static constexpr int IconSize = 48;

    // Creates the fonts and measures the lines; call on the GUI thread.
    CBandRenderer();
    CBandRenderer(const CBandRenderer &) = delete;
    CBandRenderer &operator=(const CBandRenderer &) = delete;

    int GetBandHeight() const;
    int GetNameHeight() const { return m_nNameHeight; }
    int GetTextHeight() const { return m_nTextHeight; }
    bool CreateFrame(int width);
    // The owner tells which colour a tweet's text takes; without it every text is white.
    void SetKeywordColorLookup(KeywordColorLookup lookup);

    // Paces frames until stop is set: at least FrameMs from the start of one frame to the next
    // (IdleFrameMs while the band is empty), and at least one sleep in every frame.
    void Run(const std::atomic<bool> &stop, const std::atomic<bool> &started,
             CPresenter &presenter);
    // When the frame that started at frameStart and ended at now is followed by the next one.
    static Clock::time_point NextFrameStart(Clock::time_point frameStart, Clock::time_point now,
                                            bool idle);
    // One frame: move, drop, take from the display queue, compose, premultiply, present.
    // Returns false when nothing could have changed on screen, so nothing was composed.
    bool RunFrame(bool takeAny, CPresenter &presenter);

    // Null when the bitmap cannot be allocated.
    std::unique_ptr<CSprite> BuildSprite(const CTweet &tweet) const;

    // Premultiplies columns [left, right) of every row, rounding down as c * a / 255 does.
    static void Premultiply(CDibSection &frame, int left, int right);

    CDibSection &GetFrame() { return m_Dib; }
    const CAutoDeletePtrList<CSprite> &GetSprites() const { return m_Sprites; }
    CAutoDeletePtrList<CSprite> &GetSprites() { return m_Sprites; }

    const int m_nIconWidth = IconSize;
    const int m_nIconHeight = IconSize;
    const int m_nIconSpace = 6;
    const int m_nLineSpace = 1;
    const int m_nMargin = 3;
    const int m_nInterval = 50;

private:
    void Compose(int left, int right);

    CDibSection m_Dib;
    CAutoDeletePtrList<CSprite> m_Sprites;
    QFont m_NameFont;
    QFont m_TextFont;
    int m_nNameHeight = 0;
    int m_nTextHeight = 0;
    KeywordColorLookup m_KeywordColor = [](const QString &, const QString &) -> QRgb {
        return 0xFFFFFFFF;
    };
    // Columns that held sprite pixels in the last frame handed to the presenter.
    int m_nShownLeft = 0;
    int m_nShownRight = 0;
};
