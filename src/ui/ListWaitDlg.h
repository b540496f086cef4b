// SPDX-License-Identifier: MIT
#pragma once

#include "twitter/ListReader.h"
#include "ui/WaitDlg.h"

// Fetches the account's lists on a worker while it shows that it is doing so, and closes itself
// when the worker has finished. Escape or Cancel stop the fetch.
class CListWaitDlg : public CWaitDlg
{
    Q_OBJECT

public:
    using CItem = CListItem;
    using CItems = CListItems;

    explicit CListWaitDlg(QWidget *parent = nullptr);
    ~CListWaitDlg() override;

    // Read both once the dialog has ended. The lists found, in document order, and whether they
    // are all the account has: false when the fetch failed or was cancelled.
    CItems m_lists;
    bool m_bFetched = false;

protected:
    void Work() override;
    // The fetch itself, on the worker thread.
    virtual void FetchLists();
};
