// SPDX-License-Identifier: MIT
#pragma once

#include "display/BandRenderer.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// The band's frame kept on the X server: each sprite goes over the connection once, as far as it
// has come into view, and every frame is composed there (RENDER) from the sprites already on the
// server, so a frame that only moves them sends no pixels at all. Requests go on a connection of
// its own; xcb lets any thread send them.
class CXRenderFrame
{
public:
    using CSprite = CBandRenderer::CSprite;

    // Null off X11, without RENDER, or where the window's pixels are not 32-bit premultiplied
    // ARGB in the byte order of this machine: the frames are then composed in the program.
    static std::unique_ptr<CXRenderFrame> Create(WId window);
    ~CXRenderFrame();
    CXRenderFrame(const CXRenderFrame &) = delete;
    CXRenderFrame &operator=(const CXRenderFrame &) = delete;

    // From the render thread: the window shows the sprites at their places in a frame of `size`.
    // Only what a sprite's lines covered or cover now is drawn: the rest of the band is clear
    // already. The server lets go of sprites no longer on the band.
    void Draw(const CAutoDeletePtrList<CSprite> &sprites, QSize size);
    // From any thread: the window shows the last frame drawn again, after an expose.
    void Redraw();
    // From any thread: the window (device pixels) and the frame have new sizes. The window is
    // cleared whole and the last frame drawn again, without its sprites if the frame's height
    // changed: they were drawn for the old one.
    void Resize(QSize window, QSize frame);
    // From any thread: while shaped, the window shows only the sprites' own pixels, for a screen
    // where no compositing manager blends its alpha; otherwise it shows whole.
    void SetShaped(bool shaped);

private:
    // A sprite's pixels on the server: columns [0, m_nUploaded) have been sent.
    struct CServerSprite
    {
        std::uint32_t m_Pixmap = 0;
        std::uint32_t m_Picture = 0;
        int m_nWidth = 0;
        int m_nRows = 0;
        int m_nUploaded = 0;
        // Rows of like extent that hold all the sprite's ink, each as wide as its ink: the rest
        // of the sprite is clear.
        std::vector<QRect> m_Ink;
        // The sprite's pixels that are not clear, for the window's shape.
        std::vector<QRect> m_Shape;
        // Where the last frame that showed it drew it, and which frame that was.
        int m_nX = 0;
        quint64 m_nFrame = 0;
    };

    CXRenderFrame(struct xcb_connection_t *connection, std::uint32_t window, std::uint32_t format,
                  std::uint32_t gc, std::uint32_t maxRequestBytes);
    // With m_Lock held, from here on.
    CServerSprite &Upload(const CSprite &sprite, int right);
    // Columns [from, to) of the rows of ink, from a sprite at x; clear beyond the sprite.
    void DrawInk(const CServerSprite &sprite, int x, const QRect &ink, int from, int to);
    // Clears what the sprite's ink covered where it was last drawn.
    void ClearInk(const CServerSprite &sprite);
    void FillClear(const std::vector<struct xcb_rectangle_t> &rectangles);
    void DiscardEvents();
    // Sprites drawn for a frame of another height are let go.
    void TakeSize(QSize frame);
    // The whole window anew: clear, with the placed sprites on it.
    void DrawAll(QSize window);
    void ApplyShape();
    void Release(const CServerSprite &sprite);

    std::mutex m_Lock;
    struct xcb_connection_t *const m_pConnection;
    const std::uint32_t m_Window;
    // The 32-bit premultiplied ARGB picture format of the window and the sprites.
    const std::uint32_t m_Format;
    // For uploads into 32-bit pixmaps.
    const std::uint32_t m_Gc;
    const std::uint32_t m_nMaxRequestBytes;
    std::uint32_t m_WindowPicture = 0;
    // The sprites of the last frame, by id.
    std::unordered_map<quint64, CServerSprite> m_Sprites;
    QSize m_Size;
    quint64 m_nFrame = 0;
    bool m_bShaped = false;
    std::vector<std::uint32_t> m_UploadBuffer;
};
