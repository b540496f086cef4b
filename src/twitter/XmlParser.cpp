#include "twitter/XmlParser.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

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
bool IsXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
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
        m_pText = nullptr;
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
    // Plain loops: tags and the text between them are short, so a library search call per
    // character class costs more than it saves.
    const char16_t *pText = QStringView(*m_pText).utf16();
    const int nLength = int(m_pText->size());
    if (nPos < 0 || nPos >= nLength)
        return -1;
    int nOpen = nPos;
    while (nOpen < nLength && pText[nOpen] != u'<')
        ++nOpen;
    if (nOpen + 1 >= nLength)
        return -1;
    int nClose = nOpen + 1;
    while (nClose < nLength && pText[nClose] != u'>')
        ++nClose;
    if (nClose >= nLength)
        return -1;
    tag = QStringView(pText + nOpen, nClose - nOpen + 1);
    return nOpen;
}

bool CXmlParser::ParseContent(CDocument &document, bool bRoot, int *pnPos, int nDepth)
{
    const QStringView text(*m_pText);
    const QStringView name = NameView();
    int nPos = m_nContentStart;

    for (;;) {
        QStringView tag;
        const int nTagStart = FindNextTag(nPos, tag);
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

        if (tag[1] == u'/') {
            // Only this element's own closing tag, letter case included, may follow here.
            const bool bOwnClose = nTagLength == name.size() + 3
                && std::char_traits<char16_t>::compare(tag.utf16() + 2, name.utf16(),
                                                       size_t(name.size())) == 0;
            if (!bOwnClose) {
                SetError(MissingCloseTagError(name, CountLines(m_nContentStart)));
                return false;
            }
            m_nContentEnd = nTagStart;
            if (pnPos != nullptr)
                *pnPos = nTagStart + nTagLength;
            return true;
        }

        int nNameLength = 1;
        while (nNameLength < nTagLength) {
            const QChar c = tag[nNameLength];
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
    if (std::char_traits<char16_t>::find(tag.utf16(), size_t(tag.size()), u'=') == nullptr)
        return true;
    qsizetype k = 0;
    for (;;) {
        const qsizetype nEquals = tag.indexOf(u'=', k);
        if (nEquals < 0)
            return true;
        // The white space before the name must follow the previous value: reaching back past
        // it would make each name hold all the attributes before it, quadratic in a hostile tag.
        qsizetype nSpace = nEquals - 1;
        while (nSpace >= k && !IsXmlSpace(tag[nSpace]))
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
