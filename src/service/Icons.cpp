// SPDX-License-Identifier: MIT
#include "service/Icons.h"

#include "platform/StopState.h"
#include "service/HttpClient.h"

#include <QBuffer>
#include <QImageReader>

CIcons::CIcons(int iconSide) : m_nIconSide(iconSide) { }

CIcons::~CIcons() = default;

std::size_t CIcons::GetCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<std::size_t>(m_images.size());
}

QImage CIcons::GetIcon(const QString &userId, const QString &url, CStopState *stop)
{
    {
        std::lock_guard guard(m_lock);
        if (const QImage *cached = m_images.object(userId))
            return *cached;
    }

    QByteArray data;
    try {
        FetchUrlData(url, data, MaxDownloadBytes, stop != nullptr ? &stop->Flag() : nullptr);
    } catch (...) {
        return QImage();
    }
    if (stop != nullptr && stop->IsSet())
        return QImage();

    const QImage image = Decode(data, m_nIconSide);
    if (image.isNull())
        return image;
    const auto store = [&] {
        std::lock_guard guard(m_lock);
        m_images.insert(userId, new QImage(image));
    };
    if (stop == nullptr)
        store();
    else if (!stop->Commit(store))
        return QImage();
    return image;
}

QImage CIcons::Decode(const QByteArray &data, int side)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    // Only the formats avatars come in: every other decoder Qt has (SVG, say) is more to attack
    // and may cost far more to draw than a small picture is worth.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format != "png" && format != "jpeg" && format != "gif" && format != "webp")
        return QImage();
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(DecodeLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > MaxPixels)
        return QImage();
    QImage decoded;
    if (!reader.read(&decoded))
        return QImage();
    // Kept at the size it is drawn, not at the size the sender uploaded.
    if (decoded.size() == QSize(side, side))
        return decoded;
    return decoded.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void CIcons::Clear()
{
    std::lock_guard guard(m_lock);
    m_images.clear();
}
