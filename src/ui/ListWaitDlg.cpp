// SPDX-License-Identifier: MIT
#include "ui/ListWaitDlg.h"

#include "account/Authorization.h"
#include "platform/StopState.h"
#include "platform/Texts.h"
#include "service/RecentPosts.h"
#include "service/Services.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <utility>

CListWaitDlg::CListWaitDlg(QWidget *parent, Fetch fetch)
    : CWaitDlg(parent, LoadText(TextId::ListWaitTitle), LoadText(TextId::ListWaitText)),
      m_fnFetch(fetch ? std::move(fetch)
                      : [renewals = m_pRenewals](const std::atomic<bool> &stop) {
                            return FetchAccountLists(stop, *renewals);
                        })
{
}

CListWaitDlg::~CListWaitDlg()
{
    Stop();
    for (const CAccountRenewals::CRenewal &renewal : m_pRenewals->Take())
        CAuthorization::StoreRenewedAccount(renewal.m_was, renewal.m_now);
}

CWorkThread::Job CListWaitDlg::MakeWork()
{
    return [fetch = m_fnFetch, result = m_pResult](CStopState &stop) {
        std::optional<CItems> lists = fetch(stop.Flag());
        // A run that Stop gave up on leaves the result alone: the dialog has ended without it.
        if (lists)
            stop.Commit([&] { *result = std::move(lists); });
    };
}

std::optional<CListWaitDlg::CItems> CListWaitDlg::FetchAccountLists(
    const std::atomic<bool> &stop, CAccountRenewals &renewals)
{
    const CAccount account = Services::StoredAccount(CSettings::GetInstance());
    const std::shared_ptr<const CAppConfig> config = CAppConfigStore::GetInstance().Get();
    if (config->GetError() != CAppConfig::Error::None)
        return std::nullopt;
    const std::unique_ptr<CService> service = Services::Make(*config, account);
    std::optional<CItems> lists = service->FetchLists(stop);
    // The poller knows lists by their ids; the recent posts show their names.
    if (lists)
        CRecentPosts::GetInstance().SetListNames(*lists);
    // Kept whether or not the lists came: the pair it replaced may already be refused.
    if (const std::optional<CAccount> renewed = service->RenewedAccount())
        renewals.Put(account, *renewed);
    return lists;
}
