// SPDX-License-Identifier: MIT
#include "service/twitter/XmlParser.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

thread_local QString CXmlParser::m_strLastError;

static_assert(std::bidirectional_iterator<CXmlParser::CChildList::CIterator>);

struct CXmlParser::CDocument
{
    // Small answers stay small. Blocks stay well below 128 KiB, where glibc maps an allocation
    // on its own: such a block comes back as fresh pages, page faults and all, for every answer.
    static constexpr std::size_t kFirstBlockSize = 32;
    static constexpr std::size_t kLargestBlockSize = 512;

    QString m_strText;
    // A node never moves once handed out: the tree links nodes by pointer.
    std::vector<std::unique_ptr<CXmlParser[]>> m_nodeBlocks;
    std::size_t m_nBlockSize = 0;
    std::size_t m_nUsedInBlock = 0;

    CXmlParser *NewNode()
    {
        if (m_nUsedInBlock == m_nBlockSize) {
            const std::size_t nSize = m_nBlockSize == 0
                ? kFirstBlockSize
                : std::min(m_nBlockSize * 2, kLargestBlockSize);
            m_nodeBlocks.push_back(std::make_unique<CXmlParser[]>(nSize));
            m_nBlockSize = nSize;
            m_nUsedInBlock = 0;
        }
        return &m_nodeBlocks.back()[m_nUsedInBlock++];
    }
};

namespace
{

QString DecodeEscapes(QString strText)
{
    // Most contents hold no escape at all; skip the five passes for them.
    if (!strText.contains(u'&') && !strText.contains(u'\\'))
        return strText;
    strText.replace(QLatin1String("&lt;"), QLatin1String("<"));
    strText.replace(QLatin1String("&gt;"), QLatin1String(">"));
    strText.replace(QLatin1String("&amp;"), QLatin1String("&"));
    strText.replace(QLatin1String("&quot;"), QLatin1String("\""));
    strText.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return strText;
}

// Servers and hand-written answers break long tags over lines or indent attributes with tabs.
bool IsXmlSpace(char16_t c)
{
    return c <= u' ' && (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r');
}

// The index of the first c in [nFrom, nEnd), or nEnd. Eight characters are compared at a time,
// reading past nEnd but never past the text: nearly every character of an answer goes through
// here, and one at a time made the scan the largest cost of a parse.
int FindChar(QStringView text, int nFrom, int nEnd, char16_t c)
{
    const char16_t *pText = text.utf16();
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(short(c));
    for (; nFrom < nEnd && qsizetype(nFrom) + 8 <= text.size(); nFrom += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pText + nFrom));
        const unsigned nHits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chars, needle)));
        if (nHits != 0)
            return std::min(nFrom + std::countr_zero(nHits) / 2, nEnd);
    }
#endif
    while (nFrom < nEnd && pText[nFrom] != c)
        ++nFrom;
    return std::min(nFrom, nEnd);
}

// Whether the text at nOpen reads "</name>", letter case included.
bool IsClosingTagAt(QStringView text, int nOpen, QStringView name)
{
    const qsizetype nEnd = nOpen + 2 + name.size();
    return nEnd < text.size() && text[nOpen + 1] == u'/' && text[nEnd] == u'>'
        && text.mid(nOpen + 2, name.size()) == name;
}

QString MissingCloseTagError(QStringView name, int nLine)
{
    return QStringLiteral("閉じるタグが見つかりません。\n\nタグ : %1\n行数 : %2")
        .arg(name.toString(), QString::number(nLine));
}

} // namespace

void CXmlParser::CChildList::AddTail(CXmlParser *pNode)
{
    pNode->m_pPrevSibling = m_pTail;
    if (m_pTail != nullptr)
        m_pTail->m_pNextSibling = pNode;
    else
        m_pHead = pNode;
    m_pTail = pNode;
    ++m_nCount;
}

CXmlParser::CXmlParser() = default;

// Here, where the document's type is complete.
CXmlParser::~CXmlParser() = default;

bool CXmlParser::Load(const QString &strText)
{
    const QString strUnknown =
        QStringLiteral("原因不明のエラーが発生しました。\n\n読み込みを中断します。");
    // Indexes are 32-bit; a text they cannot reach is refused rather than misread.
    if (strText.size() > std::numeric_limits<int>::max()) {
        SetError(strUnknown);
        return false;
    }
    try {
        // A reader used twice drops its first tree.
        m_children = CChildList();
        m_attributes.clear();
        m_pDocument = std::make_unique<CDocument>();
        m_pDocument->m_strText = strText;
        m_pText = &m_pDocument->m_strText;
        m_nContentStart = 0;
        m_nContentEnd = int(m_pText->size());
        return ParseContent(*m_pDocument, true, nullptr, 0);
    } catch (...) {
        SetError(strUnknown);
        return false;
    }
}

QString CXmlParser::GetName() const
{
    return NameView().toString();
}

CXmlParser *CXmlParser::FindChild(const QString &strName) const
{
    for (const auto &child : m_children) {
        if (child->NameView().compare(strName, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

QString CXmlParser::GetChildText(const QString &strName) const
{
    const CXmlParser *pNode = strName.isEmpty() ? this : FindChild(strName);
    if (pNode == nullptr || pNode->m_pText == nullptr
        || pNode->m_nContentStart >= pNode->m_nContentEnd)
        return QString();
    const QStringView content = QStringView(*pNode->m_pText)
        .mid(pNode->m_nContentStart, pNode->m_nContentEnd - pNode->m_nContentStart);
    return DecodeEscapes(content.toString());
}

QStringView CXmlParser::NameView() const
{
    if (m_pText == nullptr || m_nNameStart >= m_nNameEnd)
        return QStringView();
    return QStringView(*m_pText).mid(m_nNameStart, m_nNameEnd - m_nNameStart);
}

void CXmlParser::SetError(const QString &strError) const
{
    m_strLastError = strError;
}

int CXmlParser::FindNextTag(int nPos, QStringView &tag) const
{
    const QStringView text(*m_pText);
    const int nLength = int(text.size());
    if (nPos < 0 || nPos >= nLength)
        return -1;
    const int nOpen = FindChar(text, nPos, nLength, u'<');
    if (nOpen + 1 >= nLength)
        return -1;
    const int nClose = FindChar(text, nOpen + 1, nLength, u'>');
    if (nClose >= nLength)
        return -1;
    tag = text.mid(nOpen, nClose - nOpen + 1);
    return nOpen;
}

bool CXmlParser::ParseContent(CDocument &document, bool bRoot, int *pnPos, int nDepth)
{
    const QStringView text(*m_pText);
    const QStringView name = NameView();
    int nPos = m_nContentStart;

    for (;;) {
        // Half of all tags close the element just read; they need no search for their end.
        const int nOpen = FindChar(text, nPos, int(text.size()), u'<');
        if (IsClosingTagAt(text, nOpen, name)) {
            m_nContentEnd = nOpen;
            if (pnPos != nullptr)
                *pnPos = nOpen + int(name.size()) + 3;
            return true;
        }

        QStringView tag;
        const int nTagStart = FindNextTag(nOpen, tag);
        if (nTagStart < 0) {
            if (bRoot)
                return true;
            SetError(MissingCloseTagError(name, CountLines(m_nContentStart)));
            return false;
        }
        const int nTagLength = int(tag.size());

        if (tag[1] == u'?') {
            nPos = nTagStart + nTagLength;
            continue;
        }

        if (tag[1] == u'!' && tag.startsWith(u"<!--")) {
            // Searched from just after the scan position, so a '>' inside the comment is harmless.
            const int nEnd = int(text.indexOf(u"-->", nPos + 1));
            if (nEnd < 0) {
                SetError(QStringLiteral("コメントの閉じタグが見つかりません。\n\n行数 : %1")
                             .arg(CountLines(nPos)));
                return false;
            }
            nPos = nEnd + 3;
            continue;
        }

        // The element's own closing tag was taken above; any other, even one that closes an
        // element further out, is out of place.
        if (tag[1] == u'/') {
            SetError(MissingCloseTagError(name, CountLines(m_nContentStart)));
            return false;
        }

        int nNameLength = 1;
        while (nNameLength < nTagLength) {
            const char16_t c = tag[nNameLength].unicode();
            if (IsXmlSpace(c) || c == u'>' || c == u'/')
                break;
            ++nNameLength;
        }
        const int nContentStart = nTagStart + nTagLength;
        CXmlParser *pElement = document.NewNode();
        pElement->m_pText = m_pText;
        pElement->m_nNameStart = nTagStart + 1;
        pElement->m_nNameEnd = nTagStart + nNameLength;
        pElement->m_nContentStart = nContentStart;
        m_children.AddTail(pElement);

        if (!pElement->ParseAttributes(tag, nTagStart))
            return false;

        if (tag[nTagLength - 2] == u'/') {
            pElement->m_nContentEnd = nContentStart;
            nPos = nContentStart;
            continue;
        }

        // Each level recurses once; hostile nesting must fail before the stack runs out.
        if (nDepth >= kMaxDepth) {
            SetError(QStringLiteral("要素の入れ子が深すぎます。\n\nタグ : %1\n行数 : %2")
                         .arg(pElement->GetName(), QString::number(CountLines(nTagStart))));
            return false;
        }
        if (!pElement->ParseContent(document, false, &nPos, nDepth + 1))
            return false;
    }
}

bool CXmlParser::ParseAttributes(QStringView tag, int nTagStart)
{
    const auto fail = [&]() {
        SetError(QStringLiteral("属性の解析に失敗しました。\n\nタグ : %1\n行数 : %2")
                     .arg(GetName(), QString::number(CountLines(nTagStart))));
        return false;
    };

    // Most tags hold no attribute at all.
    const int nTagEnd = nTagStart + int(tag.size());
    if (FindChar(QStringView(*m_pText), nTagStart, nTagEnd, u'=') == nTagEnd)
        return true;
    qsizetype k = 0;
    for (;;) {
        const qsizetype nEquals = tag.indexOf(u'=', k);
        if (nEquals < 0)
            return true;
        // The white space before the name must follow the previous value: reaching back past
        // it would make each name hold all the attributes before it, quadratic in a hostile tag.
        qsizetype nSpace = nEquals - 1;
        while (nSpace >= k && !IsXmlSpace(tag[nSpace].unicode()))
            --nSpace;
        if (nSpace < k)
            return fail();
        if (tag[nEquals + 1] != u'"')
            return fail();
        const qsizetype nValueStart = nEquals + 2;
        const qsizetype nQuote = tag.indexOf(u'"', nValueStart);
        if (nQuote < 0)
            return fail();
        const QString strKey = tag.mid(nSpace + 1, nEquals - nSpace - 1).toString().toLower();
        m_attributes.insert(strKey,
                            DecodeEscapes(tag.mid(nValueStart, nQuote - nValueStart).toString()));
        k = nQuote + 1;
    }
}

int CXmlParser::CountLines(int nPos) const
{
    const QStringView text(*m_pText);
    int nCount = 0;
    qsizetype s = 0;
    while (s < nPos) {
        if (s > text.size())
            break;
        const qsizetype nFeed = text.indexOf(u'\n', s);
        if (nFeed < 0)
            break;
        ++nCount;
        s = nFeed + 1;
    }
    return nCount;
}
