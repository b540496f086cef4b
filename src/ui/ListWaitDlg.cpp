// SPDX-License-Identifier: MIT
#include "ui/ListWaitDlg.h"

#include "display/StopState.h"
#include "platform/Texts.h"
#include "settings/Settings.h"
#include "twitter/AppConfigStore.h"
#include "twitter/HttpClient.h"

CListWaitDlg::CListWaitDlg(QWidget *parent)
    : CWaitDlg(parent, LoadText(TextId::ListWaitTitle), LoadText(TextId::ListWaitText))
{
}

CListWaitDlg::~CListWaitDlg()
{
    Stop();
}

void CListWaitDlg::Work()
{
    FetchLists();
}

void CListWaitDlg::FetchLists()
{
    std::string screenName;
    std::string token;
    std::string tokenSecret;
    {
        CSettings &settings = CSettings::GetInstance();
        std::lock_guard guard(settings);
        screenName = WideToUtf8(settings.GetScreenName());
        token = WideToUtf8(settings.GetOAuthToken());
        tokenSecret = WideToUtf8(settings.GetOAuthTokenSecret());
    }
    const std::shared_ptr<const CAppConfig> config = CAppConfigStore::GetInstance().Get();
    if (config->GetError() != CAppConfig::Error::None)
        return;
    CStopState &stop = GetStopState();
    std::optional<CItems> lists =
        ::FetchLists(stop.Flag(), *config, screenName, token, tokenSecret);
    // A run that Stop gave up on leaves the dialog alone: it may be gone by then.
    if (lists) {
        stop.Commit([&] {
            m_lists = std::move(*lists);
            m_bFetched = true;
        });
    }
}
