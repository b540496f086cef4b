// SPDX-License-Identifier: MIT
#include "platform/Sealer.h"

#include <QFile>
#include <QFileInfo>

#include "QtPrinters.h"
#include "ScopedConfigHome.h"

#include <gtest/gtest.h>

namespace {

// Checks that a secret sealed with a key file and a machine text opens only with that same pair.
// Seal and Open return an optional, and nullopt stands for every failure tried here. The user's
// key file lies below the current config home, so each test sets up a ScopedConfigHome before
// asking for a sealer or a path.
const QString Secret = QString::fromUtf8("tok-12345-シークレット");

TEST(SealerTest, SealsUnderAPrivateUserKeyAndOpensAgain)
{
    ScopedConfigHome home;
    const CSealer sealer = CSealer::ForCurrentUser();
    const std::optional<QString> sealed = sealer.Seal(Secret);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(CSealer::IsSealed(*sealed));
    // The digits are a plain ASCII part of the secret, so finding them would mean the text was
    // merely wrapped.
    EXPECT_FALSE(sealed->contains(QStringLiteral("12345")));
    EXPECT_EQ(sealer.Open(*sealed), Secret);
    // A fresh nonce each time: equal secrets do not give equal texts.
    EXPECT_NE(sealer.Seal(Secret), sealed);
    // An empty secret must come back as an empty text, which differs from the nullopt of a failed
    // Open.
    EXPECT_EQ(sealer.Open(*sealer.Seal(QString())), QString());

    const QString keyFile = home.Path() + "/corvane/seal.key";
    EXPECT_EQ(CSealer::UserKeyFile(), keyFile);
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);
    // In Qt's permission bits this is 0x6600, mode 0600: read and write for the owner, nothing for
    // group or others. The folder below has 0x7700, mode 0700.
    EXPECT_EQ(QFileInfo(keyFile).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(home.Path() + "/corvane").permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                  | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

TEST(SealerTest, WhatCannotBeOpenedGivesNothing)
{
    ScopedConfigHome home;
    // The path is taken while the first home is in force; the second home below then makes
    // ForCurrentUser use a different key file.
    const QString keyFile = CSealer::UserKeyFile();
    const CSealer sealer(keyFile, "machine-a");
    const QString sealed = sealer.Seal(Secret).value();
    ScopedConfigHome otherHome;
    const CSealer otherUser = CSealer::ForCurrentUser();
    // Sealing once gives the other user a working key, so that case fails on a wrong key and not
    // on a missing one.
    ASSERT_TRUE(otherUser.Seal("make the other key"));

    QString flipped = sealed;
    // Swapping between A and B always changes the character. Six from the end lies before the last
    // Base64 group of four, clear of any padding.
    flipped[flipped.size() - 6] = flipped[flipped.size() - 6] == u'A' ? u'B' : u'A';
    struct Case
    {
        const char *name;
        CSealer sealer;
        QString text;
    } cases[] = {
        { "AnotherUsersKey", otherUser, sealed },
        { "AnotherMachine", CSealer(keyFile, "machine-b"), sealed },
        { "ChangedByte", sealer, flipped },
        { "Truncated", sealer, sealed.left(sealed.size() - 4) },
        { "NotBase64", sealer, CSealer::Mark() + "!!not base64!!" },
        { "MarkOnly", sealer, CSealer::Mark() },
        { "PlainText", sealer, Secret },
        { "KeyFileMissing", CSealer(home.Path() + "/none/seal.key", "machine-a"), sealed },
    };
    EXPECT_EQ(sealer.Open(sealed), Secret);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sealer.Open(c.text), std::nullopt);
    }
    // Opening with a missing key must not create the key or its folder.
    EXPECT_FALSE(QFileInfo::exists(home.Path() + "/none"));
}

TEST(SealerTest, NoKeyNoSeal)
{
    ScopedConfigHome home;
    // A plain file where the key's folder belongs keeps the key from being created.
    QFile blocker(home.Path() + "/corvane");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(CSealer::ForCurrentUser().Seal(Secret), std::nullopt);

    QFile shortKey(home.Path() + "/short.key");
    ASSERT_TRUE(shortKey.open(QIODevice::WriteOnly));
    // Nine bytes instead of 32: a key file of the wrong length is refused.
    shortKey.write("too short");
    shortKey.close();
    EXPECT_EQ(CSealer(shortKey.fileName(), "m").Seal(Secret), std::nullopt);
}

}
