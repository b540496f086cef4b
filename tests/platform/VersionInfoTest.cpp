// SPDX-License-Identifier: MIT
#include "platform/VersionInfo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The test binary carries a version section of its own, with another translation and without
// a private build, so the lookup by the first translation and the per-field "-" are both seen.
__attribute__((section(CORVANE_VERSION_SECTION), used)) static const char TestVersionStrings[] =
    "\\VarFileInfo\\Translation\0" "040904b0 041103a4\0"
    "\\StringFileInfo\\040904b0\\CompanyName\0" "Test Company\0"
    "\\StringFileInfo\\040904b0\\FileVersion\0" "9.87\0"
    "\\StringFileInfo\\040904b0\\ProductVersion\0" "9.87 beta\0"
    "\\StringFileInfo\\040904b0\\SpecialBuild\0" "unit\0"
    "\\StringFileInfo\\041103a4\\FileVersion\0" "wrong translation\0"
    "\\StringFileInfo\\041103a4\\PrivateBuild\0" "wrong translation\0";

// Before the first Load the fields are empty, which keeps "nothing loaded" apart from the "-" of a
// field that a loaded file lacks.
TEST(VersionInfoTest, StartsEmpty)
{
    CVersionInfo info;
    for (int i = 0; i < CVersionInfo::FieldCount; ++i)
        EXPECT_TRUE(info.GetString(i).isEmpty()) << i;
}

TEST(VersionInfoTest, ProgramCarriesItsOwnVersion)
{
    CVersionInfo info;
    info.Load(QStringLiteral(CORVANE_EXECUTABLE));
    EXPECT_EQ(info.GetFileVersion(), QStringLiteral(CORVANE_VERSION));
    EXPECT_EQ(info.GetString(CVersionInfo::ProductVersion), QStringLiteral(CORVANE_VERSION));
}

TEST(VersionInfoTest, FirstTranslationChoosesTheTable)
{
    CVersionInfo info;
    // This path leads to the running test binary, and so to the strings defined above.
    info.Load(QStringLiteral("/proc/self/exe"));
    // Indexed by field number. The translation list names 040904b0 first, so FileVersion is 9.87
    // and the 041103a4 entry is passed over.
    const QString expected[CVersionInfo::FieldCount] = {
        "Test Company", "-", "9.87", "-", "-", "-", "-", "9.87 beta", "-", "-", "-", "unit",
    };
    for (int i = 0; i < CVersionInfo::FieldCount; ++i)
        EXPECT_EQ(info.GetString(i), expected[i]) << i;
    // PrivateBuild exists only under the second translation; the dash shows that a missing field
    // is not looked up there.
    EXPECT_EQ(info.GetString(CVersionInfo::PrivateBuild), QStringLiteral("-"));
}

TEST(VersionInfoTest, FilesWithoutVersionGiveDashes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath("plain.txt");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an executable\n");
    }
    // A truncated ELF header must not be read past its end.
    const QString truncated = dir.filePath("truncated.elf");
    {
        QFile source(QStringLiteral(CORVANE_EXECUTABLE));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile file(truncated);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Forty bytes keep the ELF magic but end inside the header, which takes 52 bytes in the
        // 32-bit format and 64 in the 64-bit one.
        file.write(source.read(40));
    }
    // Besides the two files made above: a path that doesn't exist, a folder, and a real executable
    // without the program's version section.
    const QString cases[] = {
        text, truncated, dir.filePath("missing"), dir.path(), QStringLiteral("/bin/sh"),
    };
    for (const QString &path : cases) {
        CVersionInfo info;
        // Fills the fields with real values first, so the dashes below prove that a failed Load
        // clears what an earlier one left.
        info.Load(QStringLiteral(CORVANE_EXECUTABLE));
        info.Load(path);
        for (int i = 0; i < CVersionInfo::FieldCount; ++i)
            EXPECT_EQ(info.GetString(i), QStringLiteral("-")) << path.toStdString() << " " << i;
    }
}
