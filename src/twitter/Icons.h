// SPDX-License-Identifier: MIT
#pragma once

#include "twitter/AutoDeletePtrStringMap.h"

#include <QImage>
#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>

class CStopState;

// The senders' profile icons, downloaded once per user into the icon folder and kept, at the size
// the band draws them, for the rest of the run. Asked from the poller thread; a poller run that
// Stop gave up on may still be inside a download while the next run asks, so the map has a lock.
// Clear runs at shutdown once the poller is gone.
class CIcons
{
public:
    static CIcons &GetInstance();

    virtual ~CIcons();
    CIcons(const CIcons &) = delete;
    CIcons &operator=(const CIcons &) = delete;

    // The cached icon of userId, or the image at url downloaded and decoded now; null when it
    // cannot be had (failures are not remembered). The cache keeps ownership until Clear. stop is
    // the calling run's: once set, a download in flight is abandoned and nothing is stored.
    const QImage *GetIcon(const QString &userId, const QString &url, CStopState *stop = nullptr);
    void Clear();

    std::size_t GetCount() const;

    // The text of url from its last '.' on, unless a '\' or a space follows that '.'.
    static QString FindExtension(const QString &url);
    // The folder the icon files go to, given once at start-up before any worker asks for an
    // icon. Until then, or when it is empty, no icon is stored or shown.
    void SetFolder(const QString &folder);
    // The folder ending with '/', or empty.
    QString GetFolder() const;

    // The image in the file, its format told by its content, scaled to the band's icon size;
    // null when it does not decode.
    static std::unique_ptr<QImage> DecodeFile(const QString &path);

    // A picture that would decode to more than this is refused (a decompression bomb).
    static constexpr int DecodeLimitMb = 16;

private:
    CIcons() = default;

    // Guards m_images and m_strFolder, which a poller run Stop gave up on may still read; never
    // held across a download or a decode.
    mutable std::mutex m_lock;
    CAutoDeletePtrStringMap<QImage> m_images;
    QString m_strFolder;
};
