// SPDX-License-Identifier: MIT
#include "service/twitter/ListReader.h"

#include "TestData.h"

#include <gtest/gtest.h>

namespace {

// "id=name" per list, or "none" when the answer was no lists answer.
QStringList Describe(const std::optional<CListItems> &lists)
{
    if (!lists)
        return { u"none"_qs };
    QStringList described;
    for (const CListItem &list : *lists)
        described.append(list.m_strId + u'=' + list.m_strName);
    return described;
}

TEST(ReadListsTest, Fixtures)
{
    const struct
    {
        const char *name;
        QString file;
        QStringList lists;
    } cases[] = {
        { "outer element in any case; other names, empty names and missing ids skipped",
          u"lists.xml"_qs, { u"40100001=友達"_qs, u"40100003=News & 天気"_qs } },
        { "a document that does not parse yields none, not what was read before the fault",
          u"lists-unparseable.xml"_qs, { u"none"_qs } },
        { "the service's error document", u"error.xml"_qs, { u"none"_qs } },
    };
    for (const auto &c : cases) {
        const QString document = ReadTestData(u"xml/"_qs + c.file);
        ASSERT_FALSE(document.isEmpty()) << c.name;
        EXPECT_EQ(Describe(ReadLists(document)), c.lists) << c.name;
    }
}

TEST(ReadListsTest, BodiesWithoutLists)
{
    const struct
    {
        QString body;
        QStringList lists;
    } cases[] = {
        // An account without lists is an answer, told apart from a failure.
        { u"<lists_list><lists></lists></lists_list>"_qs, {} },
        { QString(), { u"none"_qs } },
        { u"<lists_list></lists_list>"_qs, { u"none"_qs } },
        { u"<lists><list><id>1</id><name>a</name></list></lists>"_qs, { u"none"_qs } },
        { u"No such user."_qs, { u"none"_qs } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Describe(ReadLists(c.body)), c.lists) << c.body.toStdString();
}

// A server that answers more lists than anyone keeps fills the settings dialog no further: the
// rest of the answer is left out, the first ones kept in order.
TEST(ReadListsTest, AtMostMaxListsAreRead)
{
    for (const qsizetype count : { MaxLists, MaxLists + 1, 3 * MaxLists }) {
        QString document = u"<lists_list><lists>"_qs;
        for (qsizetype i = 1; i <= count; ++i)
            document += u"<list><id>%1</id><name>list %1</name></list>"_qs.arg(i);
        document += u"</lists></lists_list>"_qs;
        const std::optional<CListItems> lists = ReadLists(document);
        ASSERT_TRUE(lists.has_value()) << count;
        ASSERT_EQ(lists->size(), MaxLists) << count;
        EXPECT_EQ(lists->first().m_strId, u"1"_qs);
        EXPECT_EQ(lists->last().m_strId, QString::number(MaxLists));
    }
}

} // namespace
