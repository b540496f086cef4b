// SPDX-License-Identifier: MIT
#include "ui/RecentDlg.h"

#include "DialogTest.h"
#include "QtPrinters.h"
#include "ui/resource.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>

using namespace DialogTest;

namespace {

class RecentDlgTest : public ::testing::Test
{
protected:
    void Add(const QString &name, const QString &text, const QString &url)
    {
        CPost post;
        post.m_strName = name;
        post.m_strText = text;
        post.m_strWebUrl = url;
        m_posts.Add(post, { CTimeline::Kind::Home, {} }, QDateTime::currentDateTime());
    }

    void SetUp() override
    {
        Add(u"hanako"_qs, u"with a page"_qs, u"https://social.example/@hanako/1"_qs);
        Add(u"taro"_qs, u"without a page"_qs, QString());
        m_dlg.show();
        QApplication::setActiveWindow(&m_dlg);
    }

    QTableView *View() { return Control<QTableView>(&m_dlg, IDC_RECENT_LIST); }
    QLineEdit *Filter() { return Control<QLineEdit>(&m_dlg, IDC_RECENT_FILTER); }
    QPushButton *Button(int id) { return Control<QPushButton>(&m_dlg, id); }

    // The texts the view shows, top to bottom.
    QStringList Rows()
    {
        QStringList rows;
        for (int row = 0; row < View()->model()->rowCount(); ++row)
            rows << View()->model()->index(row, CRecentPostsModel::TextColumn).data().toString();
        return rows;
    }

    QString SelectedText()
    {
        const QModelIndexList rows =
            View()->selectionModel()->selectedRows(CRecentPostsModel::TextColumn);
        return rows.isEmpty() ? QString() : rows.front().data().toString();
    }

    CRecentPosts m_posts;
    CRecentDlg m_dlg { m_posts };
};

// Open needs a selected post with a page, Copy a selected post. Tab into the list selects its
// first row, and the arrow keys move the selection.
TEST_F(RecentDlgTest, ButtonsFollowTheSelection)
{
    const struct
    {
        const char *name;
        std::function<void()> act;
        QString selected;
        bool open;
        bool copy;
    } steps[] = {
        { "nothing selected", [] {}, QString(), false, false },
        { "Tab into the list: the newest, without a page",
          [this] { View()->setFocus(Qt::TabFocusReason); }, u"without a page"_qs, false, true },
        { "down: the one with a page", [this] { PressKey(View(), Qt::Key_Down); },
          u"with a page"_qs, true, true },
        { "up again", [this] { PressKey(View(), Qt::Key_Up); }, u"without a page"_qs, false,
          true },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(SelectedText(), step.selected);
        EXPECT_EQ(Button(IDC_RECENT_OPEN)->isEnabled(), step.open);
        EXPECT_EQ(Button(IDC_RECENT_COPY)->isEnabled(), step.copy);
    }
}

TEST_F(RecentDlgTest, CopyPutsThePostsTextOnTheClipboard)
{
    const struct
    {
        const char *name;
        std::function<void()> copy;
    } ways[] = {
        { "the button", [this] { Button(IDC_RECENT_COPY)->click(); } },
        { "Ctrl+C in the list, whichever cell is current",
          [this] {
              View()->setCurrentIndex(View()->model()->index(1, CRecentPostsModel::TimeColumn));
              QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
              QCoreApplication::sendEvent(View(), &press);
          } },
    };
    for (const auto &way : ways) {
        QGuiApplication::clipboard()->setText(u"before"_qs);
        View()->setCurrentIndex(View()->model()->index(1, CRecentPostsModel::TextColumn));
        way.copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), u"with a page"_qs) << way.name;
    }
}

// Typing in the filter box narrows the list; posts that come while the window is open appear
// on top without taking the selection away.
TEST_F(RecentDlgTest, FilterAndNewPostsKeepTheSelection)
{
    View()->setCurrentIndex(View()->model()->index(1, CRecentPostsModel::TextColumn));
    ASSERT_EQ(SelectedText(), u"with a page"_qs);
    Add(u"jiro"_qs, u"another page"_qs, u"https://social.example/@jiro/3"_qs);
    m_dlg.Refresh();
    EXPECT_EQ(Rows(), (QStringList { "another page", "without a page", "with a page" }));
    EXPECT_EQ(SelectedText(), u"with a page"_qs);

    Filter()->setFocus();
    TypeText(Filter(), u"PAGE"_qs);
    EXPECT_EQ(Rows(), (QStringList { "another page", "without a page", "with a page" }));
    Filter()->clear();
    TypeText(Filter(), u"HANAKO"_qs);
    EXPECT_EQ(Rows(), QStringList { "with a page" });
    EXPECT_EQ(SelectedText(), u"with a page"_qs);
    // The selected post filtered out: the row the cursor goes to is the selected one now.
    Filter()->clear();
    TypeText(Filter(), u"taro"_qs);
    EXPECT_EQ(Rows(), QStringList { "without a page" });
    EXPECT_EQ(SelectedText(), u"without a page"_qs);
    EXPECT_FALSE(Button(IDC_RECENT_OPEN)->isEnabled());
    EXPECT_TRUE(Button(IDC_RECENT_COPY)->isEnabled());
    Filter()->clear();
    TypeText(Filter(), u"coffee"_qs);
    EXPECT_EQ(Rows(), QStringList());
    EXPECT_EQ(SelectedText(), QString());
    EXPECT_FALSE(Button(IDC_RECENT_OPEN)->isEnabled());
    EXPECT_FALSE(Button(IDC_RECENT_COPY)->isEnabled());

    // The timer brings posts in by itself while the window is shown.
    Filter()->clear();
    Add(u"saburo"_qs, u"by the timer"_qs, QString());
    EXPECT_TRUE(WaitUntil([&] { return Rows().value(0) == u"by the timer"_qs; }));
}

// A screen reader names the list and the box; Tab goes box, list, Open, Copy.
TEST_F(RecentDlgTest, NamedForScreenReadersInTabOrder)
{
    EXPECT_FALSE(View()->accessibleName().isEmpty());
    EXPECT_FALSE(Filter()->accessibleName().isEmpty());
    // A post with a page: Open takes the focus only while it is enabled.
    View()->setCurrentIndex(View()->model()->index(1, CRecentPostsModel::TextColumn));
    const QWidget *order[] = { Filter(), View(), Button(IDC_RECENT_OPEN), Button(IDC_RECENT_COPY),
                               Filter() };
    Filter()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Filter()->hasFocus(); }));
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        PressKey(focused, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
    }
}

} // namespace
