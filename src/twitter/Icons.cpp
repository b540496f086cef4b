// SPDX-License-Identifier: MIT
#include "twitter/Icons.h"

#include "display/SpriteBuilder.h"
#include "display/StopState.h"
#include "twitter/HttpClient.h"

#include <QFile>
#include <QImageReader>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Both the user id and the extension become part of a file name, so a separator of either kind or
// ".." in them could lead out of the icon folder.
bool IsUnsafeName(const QString &name)
{
    return name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String(".."));
}

} // namespace

CIcons &CIcons::GetInstance()
{
    static CIcons instance;
    return instance;
}

CIcons::~CIcons() = default;

QString CIcons::FindExtension(const QString &url)
{
    // The last dot counts, and a backslash or space after it discards it: "a.b.png" gives ".png",
    // "a.b c" gives nothing. A '/' does not, so "host.tld/photo" gives ".tld/photo", which GetIcon
    // refuses.
    qsizetype dot = -1;
    for (qsizetype i = 0; i < url.size(); ++i) {
        if (url[i] == u'\\' || url[i] == u' ')
            dot = -1;
        else if (url[i] == u'.')
            dot = i;
    }
    return dot < 0 ? QString() : url.mid(dot);
}

void CIcons::SetFolder(const QString &folder)
{
    std::lock_guard guard(m_lock);
    m_strFolder = folder;
    // GetIcon appends the file name directly, so the folder must end in '/'. An empty folder stays
    // empty, which makes GetIcon fetch nothing.
    if (!m_strFolder.isEmpty() && !m_strFolder.endsWith(u'/'))
        m_strFolder += u'/';
}

QString CIcons::GetFolder() const
{
    std::lock_guard guard(m_lock);
    return m_strFolder;
}

std::size_t CIcons::GetCount() const
{
    std::lock_guard guard(m_lock);
    return m_images.GetCount();
}

// The cache is keyed by user id alone: once an icon is stored, a different url for that user is
// not fetched until Clear. Failures give null and are not cached, so the next call tries again.
// The image returned stays owned by the cache.
const QImage *CIcons::GetIcon(const QString &userId, const QString &url, CStopState *stop)
{
    {
        // Held only for the lookup, so a slow download does not block other callers.
        std::lock_guard guard(m_lock);
        if (const QImage *cached = m_images.Lookup(userId))
            return cached;
    }

    const QString extension = FindExtension(url);
    const QString folder = GetFolder();
    if (folder.isEmpty() || IsUnsafeName(userId) || IsUnsafeName(extension))
        return nullptr;
    const QString path = folder + userId + extension;

    // Never through a link planted at the icon's name.
    const QByteArray nativePath = QFile::encodeName(path);
    const int flags = O_CREAT | O_TRUNC | O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = open(nativePath.constData(), flags, 0600);
    if (fd < 0)
        return nullptr;
    try {
        FetchUrlToFile(url, fd, stop != nullptr ? &stop->Flag() : nullptr);
    } catch (...) {
        close(fd);
        return nullptr;
    }
    close(fd);
    if (stop != nullptr && stop->IsSet())
        return nullptr;

    std::unique_ptr<QImage> image = DecodeFile(path);
    if (!image)
        return nullptr;
    const QImage *stored = nullptr;
    // Moves the image away, so it may run only once. If Commit does not run it, stored stays null
    // and so does the result.
    const auto store = [&] {
        std::lock_guard guard(m_lock);
        stored = m_images.SetAt(userId, std::move(image));
    };
    if (stop != nullptr)
        stop->Commit(store);
    else
        store();
    return stored;
}

std::unique_ptr<QImage> CIcons::DecodeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QImageReader reader(&file);
    // The extension comes from the url and may not match the data, so the content decides the
    // format.
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(DecodeLimitMb);
    QImage decoded;
    if (!reader.read(&decoded))
        return nullptr;
    // Kept at the size the band draws, not at the size the sender uploaded.
    const int size = CSpriteBuilder::IconWidth;
    if (decoded.size() == QSize(size, size))
        return std::make_unique<QImage>(std::move(decoded));
    // An image that is not square is stretched to fill the square.
    return std::make_unique<QImage>(
        decoded.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Ends every pointer GetIcon has handed out; the downloaded files stay in the folder.
void CIcons::Clear()
{
    std::lock_guard guard(m_lock);
    m_images.RemoveAll();
}
