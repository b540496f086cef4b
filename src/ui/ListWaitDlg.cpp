// SPDX-License-Identifier: MIT
#include "ui/ListWaitDlg.h"

#include "platform/StopState.h"
#include "platform/Texts.h"
#include "service/Services.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <utility>

CListWaitDlg::CListWaitDlg(QWidget *parent, Fetch fetch)
    : CWaitDlg(parent, LoadText(TextId::ListWaitTitle), LoadText(TextId::ListWaitText)),
      m_fnFetch(std::move(fetch))
{
}

CListWaitDlg::~CListWaitDlg()
{
    Stop();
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

std::optional<CListWaitDlg::CItems> CListWaitDlg::FetchAccountLists(const std::atomic<bool> &stop)
{
    const CAccount account = Services::StoredAccount(CSettings::GetInstance());
    const std::shared_ptr<const CAppConfig> config = CAppConfigStore::GetInstance().Get();
    if (config->GetError() != CAppConfig::Error::None)
        return std::nullopt;
    return Services::Make(*config, account)->FetchLists(stop);
}
