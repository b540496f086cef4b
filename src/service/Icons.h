// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

#include <cstddef>
#include <mutex>

class CStopState;

// The senders' profile icons, downloaded and decoded in memory and kept, at the size their owner
// draws them, for the senders seen last. Asked from the poller thread; a poller run that Stop gave
// up on may still be inside a download while the next run asks, so the cache has a lock.
class CIcons
{
public:
    // Icons are kept iconSide pixels square.
    explicit CIcons(int iconSide);

    virtual ~CIcons();
    CIcons(const CIcons &) = delete;
    CIcons &operator=(const CIcons &) = delete;

    // The cached icon of userId, or the image at url downloaded and decoded now; a null image
    // when it cannot be had (failures are not remembered). The image is shared, not borrowed: it
    // outlives its leaving the cache. stop is the calling run's: once set, a download in flight
    // is abandoned and nothing is stored.
    QImage GetIcon(const QString &userId, const QString &url, CStopState *stop = nullptr);
    void Clear();

    std::size_t GetCount() const;
    int GetIconSide() const { return m_nIconSide; }

    // A PNG, JPEG or GIF image, told by its content, scaled to side pixels square; a null image
    // for any other format, for a picture of more than MaxPixels, or when it does not decode.
    static QImage Decode(const QByteArray &data, int side);

    // The senders whose icons are kept; the one asked for longest ago goes first.
    static constexpr int MaxCachedIcons = 300;
    // A larger download is abandoned.
    static constexpr std::size_t MaxDownloadBytes = 8u * 1024 * 1024;
    // A picture of more pixels is refused from its header, before anything is decoded: ample for
    // an icon drawn 48 pixels wide, even on a screen of four times the pixels.
    static constexpr qint64 MaxPixels = 1024 * 1024;
    // And whatever its header says, decoding never allocates more (a decompression bomb).
    static constexpr int DecodeLimitMb = 16;

private:
    const int m_nIconSide;
    // Guards m_images; never held across a download or a decode.
    mutable std::mutex m_lock;
    QCache<QString, QImage> m_images { MaxCachedIcons };
};
