// SPDX-License-Identifier: MIT
#pragma once

#include "service/RecentPosts.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <vector>

// The recent posts as a table (time, timeline, name, text), newest on top. Refresh brings it up
// to date with its list by inserting the new rows at the top and removing the dropped ones at the
// bottom, so a view keeps its selection and its place.
class CRecentPostsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        TimeColumn,
        TimelineColumn,
        NameColumn,
        TextColumn,
        ColumnCount
    };
    enum Role
    {
        // The post's page, an empty string when it has none.
        WebUrlRole = Qt::UserRole,
    };

    // posts outlives the model.
    explicit CRecentPostsModel(const CRecentPosts &posts, QObject *parent = nullptr);

    void Refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString TimelineName(const CTimeline &timeline) const;

    const CRecentPosts &m_posts;
    std::uint64_t m_nSerial = 0;
    // Newest first, as the list held them at the last Refresh.
    std::vector<CRecentPost> m_rows;
};

// Keeps the rows whose name or text holds the filter text, upper and lower case alike.
class CRecentPostsFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetFilterText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_strText;
};
