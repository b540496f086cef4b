// SPDX-License-Identifier: MIT
#include "twitter/Icons.h"
#include "IconsFolderGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Nothing listens there: a request fails at once, after the icon file was opened.
const QString DeadUrl = QStringLiteral("http://127.0.0.1:1/img/");

// The expected values fit a cut at the last '.' of the whole URL, with the letter case and the
// query kept. A rest that holds a backslash or a space gives no extension: "my icon" would
// otherwise yield ".example/my icon". In "a.b c.png" the space lies before the last '.', so ".png"
// remains.
TEST(IconsExtensionTest, Table)
{
    const struct
    {
        const char *url;
        const char *extension;
    } cases[] = {
        { "http://a.example/img/12345_normal.png", ".png" },
        { "http://a.example/img/photo.v2.JPEG", ".JPEG" },
        // No '.' in the last segment: the search goes on into the host name.
        { "http://a.example/img/icon", ".example/img/icon" },
        { "http://a.example/img/a.png?size=48", ".png?size=48" },
        { "http://a.example/dir.d\\icon", "" },
        { "http://a.example/my icon", "" },
        { "http://a.example/a.b c.png", ".png" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CIcons::FindExtension(QString::fromUtf8(c.url)), QString::fromUtf8(c.extension))
            << c.url;
}

class IconsTest : public ::testing::Test
{
protected:
    // Built anew for each test, while CIcons::GetInstance() is shared by them. The tests append
    // names to Folder() and Parent() directly, so both have to end in a separator.
    CIconsFolderGuard m_folder;
};

TEST_F(IconsTest, FileIsNamedByUserIdAndExtensionInsideIconsFolder)
{
    const QString userId = QStringLiteral("12345");
    // No icon comes back because the request fails, but the file opened for it stays behind, and
    // its name, size and permissions can be checked.
    EXPECT_EQ(CIcons::GetInstance().GetIcon(userId, DeadUrl + QStringLiteral("a_normal.png")),
              nullptr);

    const QFileInfo file(m_folder.Folder() + userId + QStringLiteral(".png"));
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(file.size(), 0);
    // The mask leaves only the read bits of group and others, so the result is 0 exactly when
    // neither may read the file.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // A failure is not remembered.
    EXPECT_EQ(CIcons::GetInstance().GetCount(), 0u);
}

TEST_F(IconsTest, WithoutAFolderNothingIsWritten)
{
    CIcons::GetInstance().SetFolder(QString());
    // Joined to an empty folder, this id and the extension would make the relative path
    // "nofolder.png", which is the name checked below.
    const QString userId = QStringLiteral("nofolder");
    EXPECT_EQ(CIcons::GetInstance().GetIcon(userId, DeadUrl + QStringLiteral("a.png")), nullptr);
    // An empty folder must not turn into the current one.
    EXPECT_FALSE(QFileInfo::exists(userId + QStringLiteral(".png")));
}

TEST_F(IconsTest, UnsafeNamesWriteNothing)
{
    const QString folder = m_folder.Folder();
    // An extension with '/' reaches through a folder that happens to exist.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("dir.d")));
    const QString escaped = QStringLiteral("escaped");

    // wouldWrite is the path that plainly joining folder, id and extension would give. In the last
    // case the text from the last '.' of the URL is ".d/escaped", which turns the id "dir" into
    // "dir.d/escaped". The folder dir.d was created above because otherwise opening such a path
    // would fail anyway and the check would prove nothing.
    const struct
    {
        const char *name;
        QString userId;
        QString url;
        QString wouldWrite;
    } cases[] = {
        { "'..' in the id", QStringLiteral("../") + escaped, DeadUrl + QStringLiteral("a.png"),
          m_folder.Parent() + escaped + QStringLiteral(".png") },
        { "'..' alone", QStringLiteral("a..b"), DeadUrl + QStringLiteral("a.png"),
          folder + QStringLiteral("a..b.png") },
        { "backslash in the id", QStringLiteral("a\\b"), DeadUrl + QStringLiteral("a.png"),
          folder + QStringLiteral("a\\b.png") },
        { "slash in the id", QStringLiteral("dir.d/x"), DeadUrl + QStringLiteral("a.png"),
          folder + QStringLiteral("dir.d/x.png") },
        { "slash in the extension", QStringLiteral("dir"),
          DeadUrl + QStringLiteral("x.d/") + escaped, folder + QStringLiteral("dir.d/") + escaped },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CIcons::GetInstance().GetIcon(c.userId, c.url), nullptr) << c.name;
        EXPECT_FALSE(QFileInfo::exists(c.wouldWrite)) << c.name;
        // Normally there is nothing to remove. After a failed check this keeps the stray file from
        // disturbing the listing below.
        QFile::remove(c.wouldWrite);
    }
    // Catches a file that landed in dir.d under a name other than the predicted ones.
    EXPECT_EQ(QDir(folder + QStringLiteral("dir.d")).entryList(QDir::Files).size(), 0);
}

TEST_F(IconsTest, LinkAtTheIconNameIsNotFollowed)
{
    // Lies outside the icon folder, so only a write through the link could reach it.
    const QString target = m_folder.Parent() + QStringLiteral("target");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    const QString userId = QStringLiteral("777");
    // The link takes the exact name that the icon of this user would get, so opening that name for
    // writing would open the target.
    ASSERT_TRUE(QFile::link(target, m_folder.Folder() + userId + QStringLiteral(".png")));

    EXPECT_EQ(CIcons::GetInstance().GetIcon(userId, DeadUrl + QStringLiteral("a.png")), nullptr);

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed download alone does not protect the target: the icon file is opened before the
    // request, and opening it through the link could already empty it.
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
}

TEST(IconsDecodeTest, FormatComesFromContentWithinTheAllocationLimit)
{
    const QString data = QStringLiteral(CORVANE_TEST_DATA "/");
    const std::unique_ptr<QImage> icon = CIcons::DecodeFile(data + QStringLiteral("icon-48.png"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(48, 48));
    EXPECT_EQ(icon->pixelColor(10, 10), QColor(200, 60, 30));

    // Kept at the size the band draws, whatever size was uploaded.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The source is 4:3 but the result must be square, so an icon scaled to 48 x 36 to keep its
    // proportions would fail. A single colour survives scaling unchanged, and PNG is lossless, so
    // the centre pixel can be compared exactly.
    QImage large(400, 300, QImage::Format_RGB32);
    large.fill(QColor(30, 90, 200));
    ASSERT_TRUE(large.save(temp.filePath(QStringLiteral("large.png"))));
    const std::unique_ptr<QImage> scaled = CIcons::DecodeFile(temp.filePath(QStringLiteral("large.png")));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->size(), QSize(48, 48));
    EXPECT_EQ(scaled->pixelColor(24, 24), QColor(30, 90, 200));

    // A few kilobytes that claim 3000 x 3000 pixels.
    EXPECT_EQ(CIcons::DecodeFile(data + QStringLiteral("icon-bomb.png")), nullptr);
    // Content that is no image and a file that does not exist both give null, not an empty QImage,
    // so a null check covers these failures.
    EXPECT_EQ(CIcons::DecodeFile(data + QStringLiteral("profile-rules.ini")), nullptr);
    EXPECT_EQ(CIcons::DecodeFile(data + QStringLiteral("missing.png")), nullptr);
}

} // namespace
