// SPDX-License-Identifier: MIT
#include "app/RecentPostsModel.h"

#include "platform/Texts.h"

#include <algorithm>

CRecentPostsModel::CRecentPostsModel(const CRecentPosts &posts, QObject *parent)
    : QAbstractTableModel(parent), m_posts(posts)
{
    // m_nSerial starts at 0, so a list whose newest serial is still 0 leaves the table empty.
    Refresh();
}

// Relies on serials falling from front to back in both lists. With rows 7, 6, 5, 4 and a list of
// 9, 8, 7, 6, the oldest kept is 6, so rows 2 to 3 go; the newest shown is then 7, so 9 and 8 go
// in as rows 0 to 1.
void CRecentPostsModel::Refresh()
{
    // Cheap when nothing came: the timer that calls this runs while the window is open.
    if (m_posts.GetNewestSerial() == m_nSerial)
        return;
    std::vector<CRecentPost> posts = m_posts.GetPosts();
    // Read from the copy and not asked for again, so a post that arrives after the copy still
    // differs at the next Refresh and is not missed.
    m_nSerial = posts.empty() ? m_posts.GetNewestSerial() : posts.front().m_nSerial;
    // For an emptied list the limit lies one above the newest serial, so all rows count as
    // dropped.
    const std::uint64_t oldestKept = posts.empty() ? m_nSerial + 1 : posts.back().m_nSerial;
    const auto dropped = std::find_if(m_rows.begin(), m_rows.end(), [&](const CRecentPost &row) {
        return row.m_nSerial < oldestKept;
    });
    if (dropped != m_rows.end()) {
        const int first = static_cast<int>(dropped - m_rows.begin());
        // Qt wants the first and last row, both inclusive, announced before m_rows changes; the
        // matching end call must follow the change.
        beginRemoveRows(QModelIndex(), first, static_cast<int>(m_rows.size()) - 1);
        m_rows.erase(dropped, m_rows.end());
        endRemoveRows();
    }
    // With no rows left, 0 makes every post with a serial above 0 count as new.
    const std::uint64_t newestShown = m_rows.empty() ? 0 : m_rows.front().m_nSerial;
    const auto added = std::find_if(posts.begin(), posts.end(), [&](const CRecentPost &post) {
        return post.m_nSerial <= newestShown;
    });
    // Without this return an empty insertion would be announced as rows 0 to -1.
    if (added == posts.begin())
        return;
    beginInsertRows(QModelIndex(), 0, static_cast<int>(added - posts.begin()) - 1);
    m_rows.insert(m_rows.begin(), std::make_move_iterator(posts.begin()),
                  std::make_move_iterator(added));
    endInsertRows();
}

int CRecentPostsModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows; columnCount follows the
    // same rule.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CRecentPostsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CRecentPostsModel::TimelineName(const CTimeline &timeline) const
{
    switch (timeline.m_nKind) {
    case CTimeline::Kind::Home:
        return LoadText(TextId::HomeTimeline);
    case CTimeline::Kind::Mentions:
        return LoadText(TextId::MentionsTimeline);
    case CTimeline::Kind::List:
        // Lists have names of their own, looked up by id below.
        break;
    }
    return m_posts.GetListName(timeline.m_strListId);
}

QVariant CRecentPostsModel::data(const QModelIndex &index, int role) const
{
    // Turns away indexes of another model or outside the table, which keeps the lookup in m_rows
    // within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CRecentPost &post = m_rows[static_cast<std::size_t>(index.row())];
    // Answered before the column is looked at, so a view may ask any cell of the row for the page.
    if (role == WebUrlRole)
        return post.m_strWebUrl;
    // The tooltip repeats the cell's value in full, for text the column is too narrow to show.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case TimeColumn:
        return post.m_time.toString(QStringLiteral("HH:mm:ss"));
    case TimelineColumn:
        return TimelineName(post.m_timeline);
    case NameColumn:
        return post.m_strName;
    case TextColumn:
        return post.m_strText;
    default:
        return {};
    }
}

QVariant CRecentPostsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn:
        return LoadText(TextId::RecentTimeColumn);
    case TimelineColumn:
        return LoadText(TextId::RecentTimelineColumn);
    case NameColumn:
        return LoadText(TextId::RecentNameColumn);
    case TextColumn:
        return LoadText(TextId::RecentTextColumn);
    default:
        return {};
    }
}

void CRecentPostsFilter::SetFilterText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Compared after trimming, so a space typed at either end does not filter the rows again.
    if (trimmed == m_strText)
        return;
    m_strText = trimmed;
    invalidateRowsFilter();
}

bool CRecentPostsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_strText.isEmpty())
        return true;
    const QAbstractItemModel *model = sourceModel();
    // The time and the timeline are not searched. Values are read through the source model's
    // display role, so the match is made on what the table shows.
    for (const int column : { CRecentPostsModel::NameColumn, CRecentPostsModel::TextColumn }) {
        const QString value = model->index(sourceRow, column, sourceParent).data().toString();
        if (value.contains(m_strText, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
