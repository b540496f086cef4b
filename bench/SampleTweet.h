// SPDX-License-Identifier: MIT
#pragma once

#include "display/Tweet.h"

#include <QString>

#include <memory>

// Tweets of the usual lengths, from a few words to a full 140 characters.
inline std::unique_ptr<CTweet> SampleTweet(int serial)
{
    static const QString texts[] = {
        QStringLiteral("おはようございます"),
        QStringLiteral("今日は朝から雨が降っていて、駅まで歩くのが大変でした。"),
        QStringLiteral("新しいバージョンを公開しました。変更点はリリースノートをご覧ください "
                       "http://example.com/releases/1.01"),
        QStringLiteral("昼ごはんはカレーにしました。辛さは三番目くらいで、ちょうど良い感じです。"
                       "明日は別のお店に行ってみようと思います。おすすめがあれば教えてください！"
                       "それではまた後ほど。よろしくお願いします。"),
    };
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = QStringLiteral("user_%1").arg(serial % 17);
    tweet->m_strText = texts[serial % 4];
    return tweet;
}
