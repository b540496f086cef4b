// SPDX-License-Identifier: MIT
#pragma once

#include "service/AccountRenewals.h"
#include "service/Service.h"
#include "ui/WaitDlg.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Fetches the account's lists on a worker while it shows that it is doing so, and closes itself
// when the worker has finished. Escape or Cancel stop the fetch.
class CListWaitDlg : public CWaitDlg
{
    Q_OBJECT

public:
    using CItem = CListItem;
    using CItems = CListItems;
    // The fetch, on the worker thread: the lists, or nothing when it failed or was stopped.
    using Fetch = std::function<std::optional<CItems>(const std::atomic<bool> &stop)>;

    // Without a fetch: the lists of the account in the settings, from the server the
    // configuration names; a pair the server renewed meanwhile is stored when the dialog goes.
    explicit CListWaitDlg(QWidget *parent = nullptr, Fetch fetch = Fetch());
    ~CListWaitDlg() override;

    // Read both once the dialog has ended. Whether the lists are all the account has: false when
    // the fetch failed or was cancelled; and the lists found, in document order.
    bool IsFetched() const { return m_pResult->has_value(); }
    CItems GetLists() const { return m_pResult->value_or(CItems()); }

protected:
    Job MakeWork() override;

private:
    static std::optional<CItems> FetchAccountLists(
        const std::atomic<bool> &stop, CAccountRenewals &renewals);


    // Shared with the runs; before the fetch that holds it.
    const std::shared_ptr<CAccountRenewals> m_pRenewals = std::make_shared<CAccountRenewals>();
    const Fetch m_fnFetch;
    // Shared with the runs, each writing it only through its stop state.
    const std::shared_ptr<std::optional<CItems>> m_pResult =
        std::make_shared<std::optional<CItems>>();
};
