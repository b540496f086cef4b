#pragma once

#include "display/WorkThread.h"
#include "twitter/ListReader.h"

#include <QDialog>

// Fetches the account's lists on a worker while it shows that it is doing so, and closes itself
// when the worker has finished. Neither Enter nor Escape closes it.
class CListWaitDlg : public QDialog, public CWorkThread
{
    Q_OBJECT

public:
    using CItem = CListItem;
    using CItems = CListItems;

    explicit CListWaitDlg(QWidget *parent = nullptr);
    ~CListWaitDlg() override;

    // The lists found, in document order; read them once the dialog has ended.
    CItems m_lists;

    void Run() override;

    void accept() override;
    void reject() override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // The fetch itself, on the worker thread.
    virtual void FetchLists();

private:
    void OnWorkDone();

    bool m_bStarted = false;
    bool m_bDone = false;
};
