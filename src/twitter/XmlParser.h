#pragma once

#include "display/AutoDeletePtrList.h"

#include <QMap>
#include <QString>
#include <QStringView>

// The element tree of one API answer. One class is both the document root and every element;
// each node describes its name and content by index ranges into the root's one copy of the text.
class CXmlParser
{
public:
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

    CAutoDeletePtrList<CXmlParser> m_children;
    // Keys in lower case, values decoded.
    QMap<QString, QString> m_attributes;

    // The last failure of any reader on the calling thread; a successful Load leaves it alone.
    static thread_local QString m_strLastError;

private:
    CXmlParser(const QString *pText, int nNameStart, int nNameEnd, int nContentStart);

    bool ParseContent(bool bRoot, int *pnPos, int nDepth);
    int FindNextTag(int nPos, QStringView &tag) const;
    bool ParseAttributes(QStringView tag, int nTagStart);
    int CountLines(int nPos) const;
    QStringView NameView() const;
    void SetError(const QString &strError) const;

    const QString *m_pText = nullptr;
    bool m_bOwnText = false;
    int m_nNameStart = 0;
    int m_nNameEnd = 0;
    int m_nContentStart = 0;
    int m_nContentEnd = 0;
};
