// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <iterator>
#include <memory>

// The element tree of one API answer. One class is both the document root and every element;
// each node describes its name and content by index ranges into the root's one copy of the text.
class CXmlParser
{
public:
    // The child elements of one node, in document order. The nodes belong to the root: a timeline
    // holds thousands, and allocating each on its own cost more than reading it.
    class CChildList
    {
    public:
        class CIterator
        {
        public:
            using iterator_category = std::bidirectional_iterator_tag;
            using value_type = CXmlParser *;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = CXmlParser *;

            CIterator() = default;
            CXmlParser *operator*() const { return m_pNode; }
            CIterator &operator++()
            {
                m_pNode = m_pNode->m_pNextSibling;
                return *this;
            }
            CIterator operator++(int)
            {
                const CIterator old = *this;
                ++*this;
                return old;
            }
            // Stepping back from the end reaches the tail, so callers can walk backwards.
            CIterator &operator--()
            {
                m_pNode = m_pNode != nullptr ? m_pNode->m_pPrevSibling : m_pList->m_pTail;
                return *this;
            }
            CIterator operator--(int)
            {
                const CIterator old = *this;
                --*this;
                return old;
            }
            bool operator==(const CIterator &other) const { return m_pNode == other.m_pNode; }

        private:
            friend class CChildList;
            CIterator(const CChildList *pList, CXmlParser *pNode) : m_pList(pList), m_pNode(pNode)
            {
            }

            const CChildList *m_pList = nullptr;
            CXmlParser *m_pNode = nullptr;
        };

        CIterator begin() const { return CIterator(this, m_pHead); }
        CIterator end() const { return CIterator(this, nullptr); }
        bool IsEmpty() const { return m_pHead == nullptr; }
        std::size_t GetCount() const { return m_nCount; }
        CXmlParser *GetHead() const { return m_pHead; }
        CXmlParser *GetTail() const { return m_pTail; }

    private:
        friend class CXmlParser;
        void AddTail(CXmlParser *pNode);

        CXmlParser *m_pHead = nullptr;
        CXmlParser *m_pTail = nullptr;
        std::size_t m_nCount = 0;
    };

    // Nesting deeper than this fails the parse instead of exhausting the stack.
    static constexpr int kMaxDepth = 256;

    CXmlParser();
    virtual ~CXmlParser();
    CXmlParser(const CXmlParser &) = delete;
    CXmlParser &operator=(const CXmlParser &) = delete;

    // Once per reader. On false the tree read up to the failure stays and can be walked.
    bool Load(const QString &strText);

    QString GetName() const;
    CXmlParser *FindChild(const QString &strName) const;
    // An empty name means this node itself.
    QString GetChildText(const QString &strName = QString()) const;

    CChildList m_children;
    // Keys in lower case, values decoded.
    QMap<QString, QString> m_attributes;

    // The last failure of any reader on the calling thread; a successful Load leaves it alone.
    static thread_local QString m_strLastError;

private:
    // The text and every element of one tree; only a loaded root has one.
    struct CDocument;

    bool ParseContent(CDocument &document, bool bRoot, int *pnPos, int nDepth);
    int FindNextTag(int nPos, QStringView &tag) const;
    bool ParseAttributes(QStringView tag, int nTagStart);
    int CountLines(int nPos) const;
    QStringView NameView() const;
    void SetError(const QString &strError) const;

    std::unique_ptr<CDocument> m_pDocument;
    // The root's text, shared by every node of the tree.
    const QString *m_pText = nullptr;
    CXmlParser *m_pNextSibling = nullptr;
    CXmlParser *m_pPrevSibling = nullptr;
    int m_nNameStart = 0;
    int m_nNameEnd = 0;
    int m_nContentStart = 0;
    int m_nContentEnd = 0;
};
