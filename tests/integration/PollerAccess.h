// SPDX-License-Identifier: MIT
#pragma once

#include "display/Tweets.h"
#include "service/StatusPopThread.h"

#include <QStringList>

#include <memory>

// The poller with what a test needs of it: Poll callable from the test's own thread, and the
// since_id it keeps.
class CPoller : public CStatusPopThread
{
public:
    using CStatusPopThread::CStatusPopThread;
    ~CPoller() override { Stop(); }
    using CStatusPopThread::Poll;
    QString HomeSinceId() const { return GetSinceIds().m_strHome; }
};

// Empties the display queue; the texts it held, oldest first.
inline QStringList DrainTexts()
{
    QStringList texts;
    while (std::unique_ptr<CTweet> tweet = CTweets::GetInstance().Pop(true))
        texts << tweet->m_strText;
    return texts;
}
