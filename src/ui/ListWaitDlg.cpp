#include "ui/ListWaitDlg.h"

#include "platform/Texts.h"
#include "settings/Settings.h"
#include "twitter/AppConfigStore.h"
#include "twitter/HttpClient.h"
#include "ui/DialogLayout.h"
#include "ui/resource.h"

#include <QCloseEvent>
#include <QLabel>

CListWaitDlg::CListWaitDlg(QWidget *parent) : QDialog(parent)
{
    // A caption without a close box: only the worker ends this dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(LoadText(TextId::ListWaitTitle));

    CDialogLayout layout(this, 8, 211, 41);
    auto *text = layout.Add(new QLabel(LoadText(TextId::ListWaitText)), IDC_STATIC,
                            7, 17, 197, 8);
    text->setAlignment(Qt::AlignCenter);
}

CListWaitDlg::~CListWaitDlg()
{
    Stop();
}

void CListWaitDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_bStarted)
        return;
    m_bStarted = true;
    m_pNotifyWnd = this;
    m_nNotifyMsg = WM_WORKER_NOTIFY;
    Start();
}

void CListWaitDlg::Run()
{
    // Whatever goes wrong, Run must return normally: only then does the completion message
    // reach the dialog, which has no other way to close.
    try {
        FetchLists();
    } catch (...) {
    }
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
    CListItems lists = ::FetchLists(stop.Flag(), *config, screenName, token, tokenSecret);
    // A run that Stop gave up on leaves the dialog alone: it may be gone by then.
    stop.Commit([&] { m_lists = std::move(lists); });
}

bool CListWaitDlg::event(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(WM_WORKER_NOTIFY)) {
        OnWorkDone();
        return true;
    }
    return QDialog::event(event);
}

void CListWaitDlg::OnWorkDone()
{
    // A second completion message must not end a later run of the caller's event loop.
    if (m_bDone)
        return;
    m_bDone = true;
    Stop();
    done(QDialog::Accepted);
}

void CListWaitDlg::accept() { }

void CListWaitDlg::reject() { }

void CListWaitDlg::closeEvent(QCloseEvent *event)
{
    if (m_bDone)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
