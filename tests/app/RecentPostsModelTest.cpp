// SPDX-License-Identifier: MIT
#include "app/RecentPostsModel.h"

#include "platform/Texts.h"
#include "QtPrinters.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

namespace {

// Checks the table model over the recent posts and the filter placed on it. Add puts posts with
// one fixed time into a CRecentPosts, and Column reads a column back as text, from the model or
// the filter alike, since both are item models. Rows run from the newest post to the oldest, the
// reverse of the order of adding. In the first test the model is older than its posts and takes
// them over in Refresh; in the others it is built after them and shows them at once.
void Add(CRecentPosts &posts, const QString &name, const QString &text,
         const CTimeline &timeline = { CTimeline::Kind::Home, {} })
{
    CPost post;
    post.m_strName = name;
    post.m_strText = text;
    // The hour 9, minute 5 and second 7 must show as "09:05:07", with leading zeros.
    posts.Add(post, timeline, QDateTime(QDate(2026, 12, 17), QTime(9, 5, 7)));
}

// The model's column, top to bottom.
QStringList Column(const QAbstractItemModel &model, int column)
{
    // data() without a role asks for the display role, the text a view would show.
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, column).data().toString();
    return values;
}

// New posts come in at the top and the oldest leave at the bottom; the selected post stays
// selected until it leaves.
TEST(RecentPostsModelTest, RefreshKeepsNewestOnTopAndTheSelection)
{
    // The steps share one store that holds three posts. With 3, 2, 1 shown and "1" selected,
    // adding "4" pushes "1" out and leaves nothing selected. Adding 5 to 8 at once replaces every
    // row, and "5" is gone before the model ever sees it.
    const struct
    {
        const char *name;
        QStringList added;
        QStringList rows;
        // The selected row's text after the step; empty for none.
        QString selected;
        // What the user selects then; empty to leave the selection alone.
        QString select;
    } steps[] = {
        { "nothing yet", {}, {}, {}, {} },
        { "the first posts", { "1", "2" }, { "2", "1" }, {}, "1" },
        { "the selection follows its post down", { "3" }, { "3", "2", "1" }, "1", {} },
        { "the selected post leaves with the oldest", { "4" }, { "4", "3", "2" }, {}, "3" },
        { "more than it holds at once", { "5", "6", "7", "8" }, { "8", "7", "6" }, {}, "7" },
        { "nothing new", {}, { "8", "7", "6" }, "7", {} },
        { "a new one, the selected one stays", { "9" }, { "9", "8", "7" }, "7", {} },
    };
    CRecentPosts posts(3);
    CRecentPostsModel model(posts);
    // The selection follows its row through the model's insert and remove signals. Resetting the
    // model would clear it and fail the steps in which the selected post stays.
    QItemSelectionModel selection(&model);
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        for (const QString &text : step.added)
            Add(posts, u"hanako"_qs, text);
        model.Refresh();
        const QStringList rows = Column(model, CRecentPostsModel::TextColumn);
        EXPECT_EQ(rows, step.rows);
        // selectedRows counts a row only if all its columns are selected, which is why the
        // selection below is made with the Rows flag.
        const QModelIndexList selected = selection.selectedRows(CRecentPostsModel::TextColumn);
        EXPECT_EQ(selected.isEmpty() ? QString() : selected.front().data().toString(),
                  step.selected);
        // Selected after the checks, so it is the state the next step starts from.
        if (!step.select.isEmpty())
            selection.select(model.index(static_cast<int>(rows.indexOf(step.select)), 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

TEST(RecentPostsModelTest, ColumnsShowTimeTimelineNameAndText)
{
    CRecentPosts posts;
    posts.SetListNames({ { u"Friends"_qs, u"42"_qs } });
    Add(posts, u"hanako"_qs, u"home text"_qs, { CTimeline::Kind::Home, {} });
    Add(posts, u"taro"_qs, u"to you"_qs, { CTimeline::Kind::Mentions, {} });
    Add(posts, u"jiro"_qs, u"listed"_qs, { CTimeline::Kind::List, u"42"_qs });
    Add(posts, u"saburo"_qs, u"unknown list"_qs, { CTimeline::Kind::List, u"43"_qs });
    CRecentPostsModel model(posts);
    EXPECT_EQ(Column(model, CRecentPostsModel::TimeColumn),
              QStringList(4, u"09:05:07"_qs));
    // List 42 shows under its given name, while 43 has none and shows its id. The parentheses keep
    // the macro from splitting the braced list at its commas.
    EXPECT_EQ(Column(model, CRecentPostsModel::TimelineColumn),
              (QStringList { u"43"_qs, u"Friends"_qs, LoadText(TextId::MentionsTimeline),
                             LoadText(TextId::HomeTimeline) }));
    EXPECT_EQ(Column(model, CRecentPostsModel::NameColumn),
              (QStringList { "saburo", "jiro", "taro", "hanako" }));
    EXPECT_EQ(Column(model, CRecentPostsModel::TextColumn),
              (QStringList { "unknown list", "listed", "to you", "home text" }));
    for (int column = 0; column < CRecentPostsModel::ColumnCount; ++column)
        EXPECT_FALSE(model.headerData(column, Qt::Horizontal).toString().isEmpty()) << column;
}

TEST(RecentPostsModelTest, FilterMatchesNameAndTextWhateverTheCase)
{
    CRecentPosts posts;
    Add(posts, u"Hanako"_qs, u"Tea at noon"_qs);
    Add(posts, u"taro"_qs, u"hanami photos"_qs);
    Add(posts, u"jiro"_qs, u"Lunch 09:05"_qs, { CTimeline::Kind::Mentions, {} });
    CRecentPostsModel model(posts);
    CRecentPostsFilter filter;
    filter.setSourceModel(&model);
    // "hana" finds "Tea at noon" through the name Hanako and "hanami photos" through its text.
    // "09:05:07" stands in the time column of every row but in no name or text, so it finds
    // nothing, although one text contains "09:05".
    const struct
    {
        const char *name;
        QString text;
        QStringList rows;
    } cases[] = {
        { "no filter shows all", QString(), { "Lunch 09:05", "hanami photos", "Tea at noon" } },
        { "spaces alone are no filter", u"  "_qs,
          { "Lunch 09:05", "hanami photos", "Tea at noon" } },
        { "in a name, other case", u"HANAKO"_qs, { "Tea at noon" } },
        { "in names and texts", u"hana"_qs, { "hanami photos", "Tea at noon" } },
        { "in a text, around spaces", u" lunch "_qs, { "Lunch 09:05" } },
        { "not the time column", u"09:05:07"_qs, {} },
        { "not the timeline column", LoadText(TextId::MentionsTimeline), {} },
        { "nothing matches", u"coffee"_qs, {} },
    };
    for (const auto &c : cases) {
        // One filter serves all the cases, so rows hidden by one must come back in the next:
        // "HANAKO" leaves one row, "hana" after it shows two.
        filter.SetFilterText(c.text);
        EXPECT_EQ(Column(filter, CRecentPostsModel::TextColumn), c.rows) << c.name;
    }
}

} // namespace
