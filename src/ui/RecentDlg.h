// SPDX-License-Identifier: MIT
#pragma once

#include "app/RecentPostsModel.h"

#include <QDialog>
#include <QTimer>

class QLineEdit;
class QPushButton;
class QTableView;

// The recent posts, newest on top, to read back at one's own pace: a filter on name and text,
// and the selected post opened in the browser or its text copied. The list follows new posts
// while the window is open and keeps the selection.
class CRecentDlg : public QDialog
{
    Q_OBJECT

public:
    // posts outlives the window.
    explicit CRecentDlg(const CRecentPosts &posts, QWidget *parent = nullptr);

    // Bring the list up to date; a timer does it too while the window is shown.
    void Refresh();
    void OnOpen();
    void OnCopy();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The selected post's index in the filter, invalid when none is.
    QModelIndex SelectedPost() const;
    void UpdateButtons();

    CRecentPostsModel m_model;
    CRecentPostsFilter m_filter;
    QTimer m_refreshTimer;
    QLineEdit *m_pFilterEdit = nullptr;
    QTableView *m_pView = nullptr;
    QPushButton *m_pOpenButton = nullptr;
    QPushButton *m_pCopyButton = nullptr;
};
