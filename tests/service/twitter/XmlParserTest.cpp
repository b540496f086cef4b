// SPDX-License-Identifier: MIT
#include "service/twitter/XmlParser.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Goes down one FindChild per name and gives nullptr at the first name that is missing. An empty
// path gives the root itself. FindChild finds the first child of a name, so later siblings of the
// same name cannot be reached this way.
const CXmlParser *FindPath(const CXmlParser &root, const QString &path)
{
    const CXmlParser *node = &root;
    for (const QString &name : path.split(u'/', Qt::SkipEmptyParts)) {
        node = node->FindChild(name);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

// A node reached by FindChild from the root; with an attribute name its value, else its text.
struct Expect
{
    QString path;
    // Null and empty mean different things here. {} is null and asks for the node's text, while ""
    // is an attribute whose name is empty, as <b x ="1"/> produces.
    QString attribute;
    QString text;
};

struct ParseCase
{
    const char *name;
    QString document;
    bool loaded;
    // What Load leaves in the last-error text, which starts empty.
    QString error;
    // Checked after a failed Load as well, because the nodes read before the error stay in the
    // tree.
    std::vector<Expect> expects;
};

QString MissingClose(const QString &tag, int line)
{
    return QStringLiteral("閉じるタグが見つかりません。\n\nタグ : %1\n行数 : %2")
        .arg(tag, QString::number(line));
}

// The line is that of the tag's '<', not of the faulty attribute: in "<a>\n<b x=\"1\"\ny='2'/>"
// the error reports 1 although y stands one line further down.
QString BadAttribute(const QString &tag, int line)
{
    return QStringLiteral("属性の解析に失敗しました。\n\nタグ : %1\n行数 : %2")
        .arg(tag, QString::number(line));
}

// Must stay above kCases, which copies it during its own initialisation; globals in one file are
// initialised from top to bottom.
const QString kOpenComment = QStringLiteral("コメントの閉じタグが見つかりません。\n\n行数 : 1");

// GetChildText without a name gives the inner markup with its escapes decoded, so "<b>x &amp;
// y</b>&lt;" reads as "<b>x & y</b><" and can no longer be parsed. An element whose end was not
// found reads as empty, yet its finished children can still be found.
const std::vector<ParseCase> kCases = {
    {"DeclarationThenOneElement",
     QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<statuses type=\"array\"></statuses>"),
     true,
     {}, {{"statuses", {}, {}}, {"statuses", "type", "array"}}},
    {"SelfClosingHasEmptyContent", R"(<a><b/><c /><d x="1"/><e y="2" /></a>)", true, {},
     {{"a/b", {}, {}}, {"a/c", {}, {}}, {"a/d", {}, {}}, {"a/e", {}, {}}, {"a/d", "x", "1"},
      {"a/e", "y", "2"}, {"a", {}, R"(<b/><c /><d x="1"/><e y="2" />)"}}},
    {"ContentIsNotTrimmed", "<a> 5 </a>", true, {}, {{"a", {}, " 5 "}}},
    {"InnerMarkupIsReturnedDecoded", "<a><b>x &amp; y</b>&lt;</a>", true, {},
     {{"a", {}, "<b>x & y</b><"}, {"a/b", {}, "x & y"}}},
    {"FindChildIgnoresCase", "<Statuses><STATUS>1</STATUS></Statuses>", true, {},
     {{"statuses/status", {}, "1"}}},
    {"FirstOfSameNameIsFound", "<a><b>1</b><b>2</b></a>", true, {}, {{"a/b", {}, "1"}}},
    {"TextAfterLastTagIsIgnored", "<a>1</a>trailing", true, {}, {{"a", {}, "1"}}},
    {"EmptyDocument", "", true, {}, {}},
    {"CommentMayHoldGreaterThan", "<a><!-- x > y --><b>2</b></a>", true, {},
     {{"a/b", {}, "2"}}},
    {"SpaceBeforeEqualsGivesEmptyName", R"(<b x ="1"/>)", true, {}, {{"b", "", "1"}}},
    {"AttributeNamesLowerCasedLastWins", R"(<b X="1" x="2" Y="&lt;&quot;"/>)", true, {},
     {{"b", "x", "2"}, {"b", "y", "<\""}}},
    {"AmpersandBeforeLtDecodesOnce", "<a>&amp;lt;</a>", true, {}, {{"a", {}, "&lt;"}}},
    {"BackslashNBecomesLineFeed", "<a>1\\n2</a>", true, {}, {{"a", {}, "1\n2"}}},
    {"NumericReferencePassesThrough", "<a>&#12354;&gt;&apos;</a>", true, {},
     {{"a", {}, "&#12354;>&apos;"}}},
    {"ClosingTagCaseMustMatch", "<a><B>1</b></a>", false, MissingClose("B", 0),
     {{"a/b", {}, {}}}},
    {"StrayClosingTagAtTopLevel", "<a></a></b>", false, MissingClose("", 0), {{"a", {}, {}}}},
    {"EndInsideElementNamesInnermost", "<a>\n<b>\n<c>text", false, MissingClose("c", 2),
     {{"a/b/c", {}, {}}}},
    {"CommentWithoutEnd", "<a>\n<!-- x > y</a>", false, kOpenComment, {}},
    {"SingleQuotedAttribute", "<a><b x='1'/></a>", false, BadAttribute("b", 0),
     {{"a/b", {}, {}}}},
    {"SpaceAfterEquals", "<a>\n<b x= \"1\"/></a>", false, BadAttribute("b", 1), {}},
    {"GreaterThanInsideValueEndsTag", R"(<b x="a>b"/>)", false, BadAttribute("b", 0), {}},
    {"AnyWhiteSpaceSeparatesAttributes", "<a>\n<b x=\"1\"\ty=\"2\"\nz=\"3\"\r\nw=\"4\"/></a>", true, {},
     {{"a/b", "x", "1"}, {"a/b", "y", "2"}, {"a/b", "z", "3"}, {"a/b", "w", "4"}}},
    {"AnyWhiteSpaceEndsElementName", "<status\n id=\"7\"\tkind=\"x\"><c\r\n/><d\n>2</d></status>",
     true, {},
     {{"status", "id", "7"}, {"status", "kind", "x"}, {"status/c", {}, {}},
      {"status/d", {}, "2"}}},
    {"BadAttributeAfterLineFeedCountsFromTagStart", "<a>\n<b x=\"1\"\ny='2'/></a>", false,
     BadAttribute("b", 1), {{"a/b", "x", "1"}}},
    {"AttributeRightAfterQuoteFails", "<a>\n<b x=\"1\"y=\"2\"/></a>", false, BadAttribute("b", 1),
     {}},
    {"EqualsInNameWithoutSpace", R"(<b=1>)", false, BadAttribute("b=1", 0), {}},
    {"DoctypeIsAnUnclosedElement", "<!DOCTYPE html><a></a>", false,
     MissingClose("!DOCTYPE", 0), {{"!doctype/a", {}, {}}}},
    {"CdataIsAnUnclosedElement", "<a><![CDATA[x]]></a>", false, MissingClose("![CDATA[x]]", 0),
     {}},
};

// Holds no state. With TestWithParam each row of kCases becomes a test of its own, so an ASSERT
// that fails in one row does not keep the others from running.
class XmlParserCaseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(XmlParserCaseTest, LoadsAndReads)
{
    const ParseCase &c = GetParam();
    // A successful Load leaves an old error text in place, so text from an earlier test on this
    // thread would otherwise show up in the comparison below.
    CXmlParser::m_strLastError.clear();
    CXmlParser root;
    EXPECT_EQ(root.Load(c.document), c.loaded);
    EXPECT_EQ(CXmlParser::m_strLastError, c.error);
    for (const Expect &expect : c.expects) {
        const CXmlParser *node = FindPath(root, expect.path);
        ASSERT_NE(node, nullptr) << expect.path.toStdString();
        if (expect.attribute.isNull()) {
            EXPECT_EQ(node->GetChildText(), expect.text) << expect.path.toStdString();
        } else {
            // value() gives an empty string for a name that is absent, so presence has to be
            // checked on its own before the value means anything.
            ASSERT_TRUE(node->m_attributes.contains(expect.attribute));
            EXPECT_EQ(node->m_attributes.value(expect.attribute), expect.text);
        }
    }
}

// The row's name becomes part of the test's name. GoogleTest requires these to be unique and made
// of ASCII letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Documents, XmlParserCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

QString NestedDocument(int depth, bool closed)
{
    QString text;
    // Seven characters a level: three for "<a>" and four for "</a>". The unclosed form needs just
    // three of them.
    text.reserve(depth * 7);
    for (int i = 0; i < depth; ++i)
        text += u"<a>";
    if (closed) {
        for (int i = 0; i < depth; ++i)
            text += u"</a>";
    }
    return text;
}

// Counts the levels below the root by following the first child, so "<a></a>" gives 1. That is the
// full depth for NestedDocument, where an element has at most one child. It is a loop so that
// measuring a deep tree takes no stack.
int TreeDepth(const CXmlParser &root)
{
    int depth = 0;
    for (const CXmlParser *node = &root; !node->m_children.IsEmpty();
         node = node->m_children.GetHead())
        ++depth;
    return depth;
}

TEST(XmlParserTest, NestingUpToTheLimitLoads)
{
    CXmlParser root;
    EXPECT_TRUE(root.Load(NestedDocument(CXmlParser::kMaxDepth, true)));
    EXPECT_EQ(TreeDepth(root), CXmlParser::kMaxDepth);
}

TEST(XmlParserTest, DepthBombFailsCleanly)
{
    // Both forms must fail alike, since the limit is reached while opening tags are still being
    // read, long before the closing ones.
    for (bool closed : {false, true}) {
        CXmlParser::m_strLastError.clear();
        CXmlParser root;
        EXPECT_FALSE(root.Load(NestedDocument(100000, closed)));
        EXPECT_EQ(CXmlParser::m_strLastError,
                  QStringLiteral("要素の入れ子が深すぎます。\n\nタグ : a\n行数 : 0"));
        // The element that goes over the limit is already in the tree when Load gives up, and
        // nothing deeper is added. That makes one level more than a document that loads can have.
        EXPECT_EQ(TreeDepth(root), CXmlParser::kMaxDepth + 1);
    }
    // One level over the limit. With the previous test this pins the boundary exactly, which a
    // depth of 100000 alone would not.
    CXmlParser justOver;
    EXPECT_FALSE(justOver.Load(NestedDocument(CXmlParser::kMaxDepth + 1, true)));
}

TEST(XmlParserTest, TruncatedTimelineKeepsWhatWasRead)
{
    // CORVANE_TEST_DATA has to be a string literal, as the compiler joins it to the path that
    // follows.
    QFile file(QStringLiteral(CORVANE_TEST_DATA "/xml/truncated_timeline.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CXmlParser::m_strLastError.clear();
    CXmlParser root;
    EXPECT_FALSE(root.Load(QString::fromUtf8(file.readAll())));
    // Counted from 0, so the open text element starts on the file's fifteenth line.
    EXPECT_EQ(CXmlParser::m_strLastError, MissingClose("text", 14));

    const CXmlParser *statuses = root.FindChild("statuses");
    ASSERT_NE(statuses, nullptr);
    // The cut leaves statuses unclosed, so its own text is empty although its three children are
    // there.
    EXPECT_TRUE(statuses->GetChildText().isEmpty());
    // ASSERT, because the checks below index status[0] to status[2].
    ASSERT_EQ(statuses->m_children.GetCount(), 3u);
    std::vector<const CXmlParser *> status;
    for (const CXmlParser *child : statuses->m_children)
        status.push_back(child);
    // The status reader walks from the end back to the head.
    std::vector<const CXmlParser *> backwards;
    // The step back comes before the read, as end() itself must not be dereferenced. The loop
    // stops once begin() has been read, and an empty list would skip it altogether.
    for (auto it = statuses->m_children.end(); it != statuses->m_children.begin();)
        backwards.push_back(*--it);
    EXPECT_EQ(backwards, std::vector<const CXmlParser *>(status.rbegin(), status.rend()));

    EXPECT_EQ(status[0]->GetChildText("id"), "103");
    // Still escaped after the parser's single pass; the second decoding is left to
    // DecodeTweetText.
    EXPECT_EQ(status[0]->GetChildText("text"), "third &amp; newest");
    EXPECT_EQ(status[0]->FindChild("user")->GetChildText("screen_name"), "carol");
    EXPECT_EQ(status[1]->GetChildText("id"), "102");
    EXPECT_EQ(status[1]->FindChild("user")->GetChildText("screen_name"), "bob");
    // The cut status keeps its finished children but reads as empty itself.
    EXPECT_EQ(status[2]->GetName(), "status");
    EXPECT_EQ(status[2]->GetChildText("id"), "101");
    EXPECT_TRUE(status[2]->GetChildText("text").isEmpty());
    EXPECT_TRUE(status[2]->GetChildText().isEmpty());
}

TEST(XmlParserTest, EmptyReaderReadsAsEmpty)
{
    CXmlParser root;
    EXPECT_TRUE(root.GetName().isEmpty());
    EXPECT_TRUE(root.GetChildText().isEmpty());
    EXPECT_EQ(root.FindChild("a"), nullptr);
}

TEST(XmlParserTest, LastErrorIsKeptPerThread)
{
    CXmlParser::m_strLastError = QStringLiteral("mine");
    QString other;
    std::thread worker([&other] {
        CXmlParser root;
        root.Load(QStringLiteral("<a>"));
        // Copied inside the worker, because the worker's own error text ends with its thread.
        other = CXmlParser::m_strLastError;
    });
    // other may be read only after the join, and a std::thread destroyed while still joinable ends
    // the program.
    worker.join();
    EXPECT_EQ(other, MissingClose("a", 0));
    EXPECT_EQ(CXmlParser::m_strLastError, "mine");
    CXmlParser root;
    // A Load that succeeds does not clear the text, so the error alone does not tell whether the
    // last Load worked; its return value does.
    EXPECT_TRUE(root.Load(QStringLiteral("<a/>")));
    EXPECT_EQ(CXmlParser::m_strLastError, "mine");
}

} // namespace
