// SPDX-License-Identifier: MIT
#include "service/mastodon/HtmlText.h"
#include "service/mastodon/PostReader.h"
#include "Surrogates.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The input is read twice: as a status's HTML, and as a whole answer of statuses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char *>(data), size);
    const QString html = QString::fromUtf8(body.data(), qsizetype(body.size()));
    const QString text = HtmlToText(html);
    // Markup and references are never shorter than what they stand for, and without either
    // the text is what came in, but for the source's line breaks and tabs, which are spaces.
    if (HasBrokenSurrogate(text) || text.size() > html.size())
        std::abort();
    if (!html.contains(u'<') && !html.contains(u'&')) {
        QString spaced = html;
        for (QChar &c : spaced) {
            if (c == u'\n' || c == u'\r' || c == u'\t' || c == u'\f')
                c = u' ';
        }
        if (text != spaced)
            std::abort();
    }

    // The band draws one line: no line break, no NUL, no half of a pair; every post has the
    // point the poller carries.
    const CPostPage page = ReadStatusPage(body);
    for (const CPost &post : page.m_posts) {
        if (post.m_strText.contains(u'\r') || post.m_strText.contains(u'\n')
            || post.m_strText.contains(QChar(0)) || HasBrokenSurrogate(post.m_strText)
            || post.m_strPoint.isEmpty())
            std::abort();
    }
    if (page.m_posts.size() > MaxPostsPerJsonAnswer)
        std::abort();
    return 0;
}
