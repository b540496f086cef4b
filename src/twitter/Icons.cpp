#include "twitter/Icons.h"

#include "twitter/HttpClient.h"

#include <QFile>
#include <QImageReader>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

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
    m_strFolder = folder;
    if (!m_strFolder.isEmpty() && !m_strFolder.endsWith(u'/'))
        m_strFolder += u'/';
}

const QImage *CIcons::GetIcon(const QString &userId, const QString &url,
                              const std::atomic<bool> *stop)
{
    if (const QImage *cached = m_images.Lookup(userId))
        return cached;

    const QString extension = FindExtension(url);
    if (m_strFolder.isEmpty() || IsUnsafeName(userId) || IsUnsafeName(extension))
        return nullptr;
    const QString path = GetFolder() + userId + extension;

    // Never through a link planted at the icon's name.
    const QByteArray nativePath = QFile::encodeName(path);
    const int flags = O_CREAT | O_TRUNC | O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = open(nativePath.constData(), flags, 0600);
    if (fd < 0)
        return nullptr;
    try {
        FetchUrlToFile(url, fd, stop);
    } catch (...) {
        close(fd);
        return nullptr;
    }
    close(fd);
    if (stop != nullptr && *stop)
        return nullptr;

    std::unique_ptr<QImage> image = DecodeFile(path);
    if (!image)
        return nullptr;
    return m_images.SetAt(userId, std::move(image));
}

std::unique_ptr<QImage> CIcons::DecodeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(DecodeLimitMb);
    auto image = std::make_unique<QImage>();
    if (!reader.read(image.get()))
        return nullptr;
    return image;
}

void CIcons::Clear()
{
    m_images.RemoveAll();
}
