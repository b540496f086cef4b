// SPDX-License-Identifier: MIT
#include "service/mastodon/HtmlText.h"

#include "service/PostText.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct CNamedReference
{
    const char16_t *m_strName;
    char16_t m_character;
};

// The references servers write into statuses; any other stays as it was typed.
constexpr CNamedReference NamedReferences[] = {
    { u"amp", u'&' },      { u"lt", u'<' },       { u"gt", u'>' },       { u"quot", u'"' },
    { u"apos", u'\'' },    { u"nbsp", u'\u00A0' }, { u"hellip", u'\u2026' },
    { u"mdash", u'\u2014' }, { u"ndash", u'\u2013' }, { u"lsquo", u'\u2018' },
    { u"rsquo", u'\u2019' }, { u"ldquo", u'\u201C' }, { u"rdquo", u'\u201D' },
    { u"laquo", u'\u00AB' }, { u"raquo", u'\u00BB' }, { u"middot", u'\u00B7' },
    { u"bull", u'\u2022' }, { u"copy", u'\u00A9' }, { u"reg", u'\u00AE' },
    { u"trade", u'\u2122' },
};

// Beyond every character and far below overflow.
constexpr std::int64_t ReferenceCeiling = 0x110000;

// Elements whose end, like a line break, starts a new line.
bool IsBlock(QStringView name)
{
    static const char16_t *const blocks[] = { u"p", u"div", u"li", u"blockquote", u"pre",
        u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"ul", u"ol" };
    return std::any_of(std::begin(blocks), std::end(blocks),
        [&](const char16_t *block) { return name == QStringView(block); });
}

// Elements that never hold anything, so never wait for their end tag.
bool IsVoid(QStringView name)
{
    static const char16_t *const voids[] = { u"br", u"img", u"hr", u"wbr", u"input", u"meta",
        u"link", u"source", u"area", u"col", u"embed", u"track", u"param", u"base" };
    return std::any_of(std::begin(voids), std::end(voids),
        [&](const char16_t *element) { return name == QStringView(element); });
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The end of the tag that starts at from (its '>'), skipping a '>' inside a quoted attribute
// value; -1 when the text ends first.
qsizetype TagEnd(QStringView html, qsizetype from)
{
    QChar quote;
    QChar previous;
    for (qsizetype i = from; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // Only a quote that opens a value quotes: one inside a name or value is a character.
        if ((c == u'"' || c == u'\'') && previous == u'=')
            quote = c;
        else if (c == u'>')
            return i;
        if (!IsTagSpace(c))
            previous = c;
    }
    return -1;
}

struct CTag
{
    QString m_strName;
    bool m_bEnd = false;
    bool m_bSelfClosing = false;
    bool m_bInvisible = false;
    bool m_bEllipsis = false;
};

// Reads the tag between '<' and '>' (both excluded): its name in lower case, and the classes
// this reader cares about.
CTag ReadTag(QStringView tag)
{
    CTag read;
    qsizetype i = 0;
    if (tag.startsWith(u'/')) {
        read.m_bEnd = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < tag.size() && !IsTagSpace(tag[i]) && tag[i] != u'/')
        ++i;
    read.m_strName = tag.mid(nameStart, i - nameStart).toString().toLower();
    read.m_bSelfClosing = tag.endsWith(u'/');
    while (i < tag.size()) {
        while (i < tag.size() && (IsTagSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        const qsizetype attributeStart = i;
        while (i < tag.size() && !IsTagSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'/')
            ++i;
        const QStringView attribute = tag.mid(attributeStart, i - attributeStart);
        while (i < tag.size() && IsTagSpace(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != u'=')
            continue;
        ++i;
        while (i < tag.size() && IsTagSpace(tag[i]))
            ++i;
        QStringView value;
        if (i < tag.size() && (tag[i] == u'"' || tag[i] == u'\'')) {
            const QChar quote = tag[i];
            const qsizetype valueStart = ++i;
            while (i < tag.size() && tag[i] != quote)
                ++i;
            value = tag.mid(valueStart, i - valueStart);
            ++i;
        } else {
            const qsizetype valueStart = i;
            while (i < tag.size() && !IsTagSpace(tag[i]))
                ++i;
            value = tag.mid(valueStart, i - valueStart);
        }
        if (attribute.compare(u"class", Qt::CaseInsensitive) != 0)
            continue;
        for (const QStringView name : value.tokenize(u' ', Qt::SkipEmptyParts)) {
            const QStringView trimmed = name.trimmed();
            read.m_bInvisible = read.m_bInvisible || trimmed == u"invisible";
            read.m_bEllipsis = read.m_bEllipsis || trimmed == u"ellipsis";
        }
    }
    return read;
}

int DigitValue(QChar c, int base)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    const char16_t lower = c.toLower().unicode();
    if (base == 16 && lower >= u'a' && lower <= u'f')
        return lower - u'a' + 10;
    return -1;
}

// Decodes the reference that starts at html[at] == '&' into text; gives the index after it, or
// at when it is no reference this reader knows (the '&' is then text).
qsizetype ReadReference(QStringView html, qsizetype at, QString &text)
{
    qsizetype i = at + 1;
    if (i < html.size() && html[i] == u'#') {
        ++i;
        int base = 10;
        if (i < html.size() && (html[i] == u'x' || html[i] == u'X')) {
            base = 16;
            ++i;
        }
        const qsizetype digitsStart = i;
        std::int64_t value = 0;
        while (i < html.size()) {
            const int digit = DigitValue(html[i], base);
            if (digit < 0)
                break;
            value = std::min(value * base + digit, ReferenceCeiling);
            ++i;
        }
        if (i == digitsStart || i >= html.size() || html[i] != u';')
            return at;
        AppendCodePoint(text, value);
        return i + 1;
    }
    const qsizetype nameStart = i;
    while (i < html.size() && i - nameStart < 8 && IsAsciiLetter(html[i]))
        ++i;
    if (i >= html.size() || html[i] != u';')
        return at;
    const QStringView name = html.mid(nameStart, i - nameStart);
    for (const CNamedReference &reference : NamedReferences) {
        if (name == QStringView(reference.m_strName)) {
            text += QChar(reference.m_character);
            return i + 1;
        }
    }
    return at;
}

class CHtmlReader
{
public:
    QString Read(QStringView html)
    {
        for (qsizetype i = 0; i < html.size();) {
            const QChar c = html[i];
            if (c == u'<') {
                i = ReadMarkup(html, i);
            } else if (c == u'&') {
                QString decoded;
                const qsizetype next = ReadReference(html, i, decoded);
                if (next == i) {
                    AppendText(QStringView(u"&"));
                    ++i;
                } else {
                    AppendText(decoded);
                    i = next;
                }
            } else {
                const qsizetype start = i;
                while (i < html.size() && html[i] != u'<' && html[i] != u'&')
                    ++i;
                AppendText(html.mid(start, i - start));
            }
        }
        // Elements left open end with the text.
        Close(0);
        return m_strText;
    }

private:
    struct COpen
    {
        QString m_strName;
        bool m_bInvisible;
        bool m_bEllipsis;
    };

    bool Visible() const { return m_nInvisible == 0; }

    void AppendText(QStringView text)
    {
        if (!Visible())
            return;
        for (const QChar c : text) {
            // A line break in the source is white space, as a browser shows it.
            const bool space = IsTagSpace(c);
            if (m_bBreakPending) {
                if (space)
                    continue;
                m_bBreakPending = false;
                if (!m_strText.isEmpty())
                    m_strText += u'\n';
            }
            m_strText += space ? QChar(u' ') : c;
        }
    }

    // Where text goes on, a new line starts; a block at the start or a run of them make one break.
    void BreakLine()
    {
        if (Visible())
            m_bBreakPending = true;
    }

    // Ends the element at index and every element opened after it.
    void Close(std::size_t index)
    {
        while (m_open.size() > index) {
            const COpen element = std::move(m_open.back());
            m_open.pop_back();
            --m_openNames[element.m_strName];
            if (element.m_bInvisible)
                --m_nInvisible;
            if (element.m_bEllipsis)
                AppendText(u"\u2026");
            if (IsBlock(element.m_strName))
                BreakLine();
        }
    }

    // Reads what starts at html[at] == '<'; gives where reading goes on.
    qsizetype ReadMarkup(QStringView html, qsizetype at)
    {
        const QStringView rest = html.mid(at);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", at + 4);
            return end < 0 ? html.size() : end + 3;
        }
        const bool declaration = rest.startsWith(u"<!") || rest.startsWith(u"<?");
        const bool startTag = rest.size() > 1 && IsAsciiLetter(rest[1]);
        const bool endTag = rest.size() > 2 && rest[1] == u'/' && IsAsciiLetter(rest[2]);
        const qsizetype end = declaration || startTag || endTag ? TagEnd(html, at + 1) : -1;
        // A '<' that starts no tag, or one the text ends inside, is the character itself.
        if (end < 0) {
            AppendText(u"<");
            return at + 1;
        }
        if (declaration)
            return end + 1;
        const CTag tag = ReadTag(html.mid(at + 1, end - at - 1));
        if (tag.m_bEnd) {
            // Most stray end tags close nothing: the search is skipped for them, so a long run of
            // them against deep nesting costs no more than the text.
            for (std::size_t i = m_openNames.value(tag.m_strName) > 0 ? m_open.size() : 0; i-- > 0;) {
                if (m_open[i].m_strName == tag.m_strName) {
                    Close(i);
                    break;
                }
            }
            // "</br>" is read as "<br>" by browsers too.
            if (tag.m_strName == u"br")
                AppendBreak();
            return end + 1;
        }
        if (tag.m_strName == u"br") {
            AppendBreak();
            return end + 1;
        }
        if (IsBlock(tag.m_strName))
            BreakLine();
        if (IsVoid(tag.m_strName) || tag.m_bSelfClosing)
            return end + 1;
        m_open.push_back({ tag.m_strName, tag.m_bInvisible, tag.m_bEllipsis });
        ++m_openNames[tag.m_strName];
        if (tag.m_bInvisible)
            ++m_nInvisible;
        return end + 1;
    }

    void AppendBreak()
    {
        if (!Visible())
            return;
        m_bBreakPending = false;
        m_strText += u'\n';
    }

    QString m_strText;
    std::vector<COpen> m_open;
    // How many elements of each name m_open holds.
    QHash<QString, int> m_openNames;
    int m_nInvisible = 0;
    bool m_bBreakPending = false;
};

} // namespace

QString HtmlToText(QStringView html)
{
    return CHtmlReader().Read(html);
}
