// SPDX-License-Identifier: MIT
#include "ui/ServerDlg.h"

#include "account/ServerChange.h"
#include "platform/Texts.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "ui/DialogLayout.h"
#include "ui/MessageBox.h"
#include "ui/resource.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

std::string Bytes(const QLineEdit *edit) { return edit->text().toStdString(); }

} // namespace

CServerDlg::CServerDlg(CAppConfigStore &configs, const QString &confPath, QWidget *parent)
    : QDialog(parent)
    , m_configs(configs)
    , m_strConfPath(confPath)
{
    setObjectName(CDialogLayout::ObjectName(IDD_SERVER_DIALOG));
    setWindowTitle(LoadText(TextId::ServerTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    CDialogLayout layout(this, 8, 320, 146);
    // Wrapped before it is placed, so its text is fitted to its lines rather than to one line.
    auto *help = new QLabel(LoadText(TextId::ServerHelp));
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
    layout.Add(help, IDC_STATIC, 7, 7, 306, 32);
    // A label and its edit on one row; the labels end where the edits begin.
    const auto addRow = [&](TextId label, int id, int y, int width) {
        auto *text = layout.Add(new QLabel(LoadText(label)), IDC_STATIC, 7, y + 3, 124, 8);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *edit = layout.Add(new QLineEdit, id, 133, y, width, 14);
        text->setBuddy(edit);
        return edit;
    };
    m_pApiBaseEdit = addRow(TextId::ServerUrlLabel, IDC_API_BASE, 46, 180);
    m_pApiBaseEdit->setPlaceholderText(QStringLiteral("https://example.social/api"));
    m_pApiVersionEdit = addRow(TextId::ApiVersionLabel, IDC_API_VERSION, 64, 30);
    layout.Add(new QLabel(LoadText(TextId::ApiVersionHelp)), IDC_STATIC, 168, 67, 145, 8);
    m_pConsumerKeyEdit = addRow(TextId::ConsumerKeyLabel, IDC_CONSUMER_KEY, 82, 180);
    m_pConsumerSecretEdit = addRow(TextId::ConsumerSecretLabel, IDC_CONSUMER_SECRET, 100, 180);
    m_pConsumerSecretEdit->setEchoMode(QLineEdit::Password);
    auto *ok = layout.Add(new QPushButton(LoadText(TextId::OkButton)), IDOK, 209, 125, 50, 14);
    ok->setDefault(true);
    auto *cancel
        = layout.Add(new QPushButton(LoadText(TextId::CancelButton)), IDCANCEL, 263, 125, 50, 14);
    cancel->setAutoDefault(false);
    layout.FinishTabOrder();
    connect(ok, &QPushButton::clicked, this, &CServerDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CServerDlg::reject);

    const std::shared_ptr<const CAppConfig> config = m_configs.Get();
    m_pApiBaseEdit->setText(QString::fromStdString(config->GetApiBase()));
    m_pApiVersionEdit->setText(QString::fromStdString(config->GetApiVersion()));
    m_pConsumerKeyEdit->setText(QString::fromStdString(config->GetConsumerKey()));
    m_pConsumerSecretEdit->setText(QString::fromStdString(config->GetConsumerSecret()));
}

void CServerDlg::accept()
{
    CAppConfig config;
    if (!config.Assign(Bytes(m_pApiBaseEdit), Bytes(m_pApiVersionEdit), Bytes(m_pConsumerKeyEdit),
            Bytes(m_pConsumerSecretEdit))) {
        switch (config.GetError()) {
        case CAppConfig::Error::MissingApiBase:
        case CAppConfig::Error::MissingConsumerKey:
        case CAppConfig::Error::MissingConsumerSecret:
            ShowMessageBox(this, LoadText(TextId::ServerFieldsMissing));
            break;
        default:
            ShowMessageBox(this, config.GetErrorText());
            break;
        }
        return;
    }
    const ServerChange change = ChangeServer(m_configs, config, m_strConfPath);
    if (change == ServerChange::Unreadable) {
        ShowMessageBox(this, LoadText(TextId::ConfigUnreadable).arg(m_strConfPath));
        return;
    }
    if (change == ServerChange::NotSaved) {
        ShowMessageBox(this, LoadText(TextId::ConfigWriteFailed).arg(m_strConfPath));
        return;
    }
    m_bAccountCleared = change == ServerChange::AccountCleared;
    QDialog::accept();
}
