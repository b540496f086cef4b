// SPDX-License-Identifier: MIT
#pragma once

#include "display/Tweets.h"

#include <QString>
#include <QStringList>

#include <memory>

// Empties the display queue and gives the texts it held in their order, a system line marked
// "system:".
inline QStringList DrainQueue()
{
    QStringList texts;
    while (std::unique_ptr<CTweet> tweet = CTweets::GetInstance().Pop(true))
        texts << (tweet->m_bSystem ? QStringLiteral("system:") : QString()) + tweet->m_strText;
    return texts;
}
