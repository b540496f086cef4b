// SPDX-License-Identifier: MIT
#include "ui/ServerDlg.h"

#include "account/ServerChange.h"
#include "account/ServerSetup.h"
#include "platform/StopState.h"
#include "platform/Texts.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "ui/DialogLayout.h"
#include "ui/MessageBox.h"
#include "ui/WaitDlg.h"
#include "ui/resource.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <optional>
#include <utility>

namespace {

// Takes in either a server's data or a Bluesky account's, sets it up behind a wait dialog and
// makes the result the current configuration. The constructor fills the fields from the current
// configuration, and the check box decides which group can be edited. On OK, accept copies the
// group in use into a form, runs the wait dialog on it and reads back an optional setup, which is
// empty when no run delivered one. Only a setup that is ready goes on to ChangeServer; a cancelled
// wait, a problem or a failed save leaves the dialog open for another try.
std::string Bytes(const QLineEdit *edit) { return edit->text().toStdString(); }

// Sets the server up on a worker while it says that it asks the server; the user can cancel it.
class CServerWaitDlg : public CWaitDlg
{
public:
    CServerWaitDlg(QWidget *parent, CServerForm form, const CAppConfig &current)
        : CWaitDlg(parent, LoadText(TextId::ServerWaitTitle), LoadText(TextId::ServerWaitText),
              ShowDelayMs)
        , m_form(std::move(form))
        , m_current(current)
    {
    }
    // Calls Stop while this class's members still exist; they are gone by the time the base
    // class's destructor runs.
    ~CServerWaitDlg() override { Stop(); }

    // Nothing when the user cancelled in time.
    std::optional<CServerSetup> GetSetup() const { return *m_pSetup; }

protected:
    Job MakeWork() override
    {
        // Copies: a run that outlives this dialog keeps what it reads and writes.
        return [form = m_form, current = m_current, result = m_pSetup](CStopState &stop) {
            CServerSetup setup = SetUpServer(stop.Flag(), form, current);
            // The setup is built in a local and moved to the shared result only here, so the
            // result is not touched while the server is being asked.
            stop.Commit([&] { *result = std::move(setup); });
        };
    }

private:
    // An answer quicker than this shows no dialog.
    static constexpr int ShowDelayMs = 500;

    // Constant, as is the configuration below, so each job that MakeWork builds starts from the
    // same input.
    const CServerForm m_form;
    const CAppConfig m_current;
    // Shared with the runs, each writing it only through its stop state.
    const std::shared_ptr<std::optional<CServerSetup>> m_pSetup
        = std::make_shared<std::optional<CServerSetup>>();
};

} // namespace

// configs is kept by reference and must outlive the dialog; the path is copied.
CServerDlg::CServerDlg(CAppConfigStore &configs, const QString &confPath, QWidget *parent)
    : QDialog(parent)
    , m_configs(configs)
    , m_strConfPath(confPath)
{
    setObjectName(CDialogLayout::ObjectName(IDD_SERVER_DIALOG));
    setWindowTitle(LoadText(TextId::ServerTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    CDialogLayout layout(this, 8, 320, 282);
    // Wrapped before it is placed, so its text is fitted to its lines rather than to one line.
    auto *help = new QLabel(LoadText(TextId::ServerHelp));
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
    layout.Add(help, IDC_STATIC, 7, 7, 306, 40);
    // A label and its control on one row; the labels end where the controls begin.
    const auto addLabel = [&](TextId label, int y) {
        // The label is 10 units high and starts 2 below the row's top, which centres it on an edit
        // of 14: for y = 52 it spans 54 to 64 and the edit 52 to 66. It ends at x = 7 + 124 = 131,
        // just before the controls at 133.
        auto *text = layout.Add(new QLabel(LoadText(label)), IDC_STATIC, 7, y + 2, 124, 10);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return text;
    };
    const auto addRow = [&](TextId label, int id, int y, int width) {
        auto *text = addLabel(label, y);
        auto *edit = layout.Add(new QLineEdit, id, 133, y, width, 14);
        text->setBuddy(edit);
        return edit;
    };
    m_pAddressEdit = addRow(TextId::ServerAddressLabel, IDC_SERVER_ADDRESS, 52, 180);
    m_pAddressEdit->setPlaceholderText(QStringLiteral("mastodon.social"));
    // The kind is shown and not typed, so this row has no edit and no buddy. The value's 72 is the
    // row's 70 plus the 2 that addLabel adds.
    addLabel(TextId::ServerKindLabel, 70);
    m_pKindLabel = layout.Add(new QLabel, IDC_SERVER_KIND, 133, 72, 180, 10);
    m_pApiBaseEdit = addRow(TextId::ServerUrlLabel, IDC_API_BASE, 88, 180);
    m_pApiBaseEdit->setPlaceholderText(QStringLiteral("https://example.social/api"));
    m_pApiVersionEdit = addRow(TextId::ApiVersionLabel, IDC_API_VERSION, 106, 30);
    layout.Add(new QLabel(LoadText(TextId::ApiVersionHelp)), IDC_STATIC, 168, 108, 145, 10);
    m_pConsumerKeyEdit = addRow(TextId::ConsumerKeyLabel, IDC_CONSUMER_KEY, 124, 180);
    m_pConsumerSecretEdit = addRow(TextId::ConsumerSecretLabel, IDC_CONSUMER_SECRET, 142, 180);
    m_pConsumerSecretEdit->setEchoMode(QLineEdit::Password);
    m_pBlueskyCheck
        = layout.Add(new QCheckBox(LoadText(TextId::BlueskyCheck)), IDC_BLUESKY, 7, 164, 306, 10);
    m_pHandleEdit = addRow(TextId::HandleLabel, IDC_HANDLE, 178, 180);
    m_pHandleEdit->setPlaceholderText(QStringLiteral("alice.bsky.social"));
    m_pAppPasswordEdit = addRow(TextId::AppPasswordLabel, IDC_APP_PASSWORD, 196, 180);
    m_pAppPasswordEdit->setPlaceholderText(QStringLiteral("xxxx-xxxx-xxxx-xxxx"));
    m_pAppPasswordEdit->setEchoMode(QLineEdit::Password);
    auto *passwordHelp = new QLabel(LoadText(TextId::AppPasswordHelp));
    passwordHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    passwordHelp->setWordWrap(true);
    layout.Add(passwordHelp, IDC_STATIC, 133, 213, 180, 26);
    m_pEntrywayEdit = addRow(TextId::EntrywayLabel, IDC_ENTRYWAY, 242, 180);
    m_pEntrywayEdit->setPlaceholderText(QString::fromLatin1(CAppConfig::DefaultEntryway));
    auto *ok = layout.Add(new QPushButton(LoadText(TextId::OkButton)), IDOK, 209, 264, 50, 14);
    ok->setDefault(true);
    auto *cancel
        = layout.Add(new QPushButton(LoadText(TextId::CancelButton)), IDCANCEL, 263, 264, 50, 14);
    // Without auto-default, Cancel does not become the default button when it gets the focus, so
    // Enter stays with OK.
    cancel->setAutoDefault(false);
    layout.FinishTabOrder();
    connect(ok, &QPushButton::clicked, this, &CServerDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CServerDlg::reject);
    connect(m_pBlueskyCheck, &QCheckBox::toggled, this, &CServerDlg::ShowBluesky);

    // A Mastodon-API server is its address alone; an API v1 server shows the fields it needs; a
    // Bluesky account its handle, for signing in again.
    const std::shared_ptr<const CAppConfig> config = m_configs.Get();
    // A configuration with an error leaves the kind blank.
    if (config->GetError() == CAppConfig::Error::None)
        ShowKind(config->GetKind());
    const bool bluesky = config->GetKind() == CAppConfig::KindBluesky;
    m_pBlueskyCheck->setChecked(bluesky);
    // Setting the check box emits toggled only when its state changes. It starts unchecked, so for
    // other servers no signal comes, and this call is what disables the Bluesky fields.
    ShowBluesky(bluesky);
    // Filled in for every kind of server, so the field already has its value if the user ticks the
    // Bluesky box later.
    m_pEntrywayEdit->setText(QString::fromStdString(config->GetEntryway()));
    // The app password stays empty and has to be typed again; the server's fields stay empty too.
    if (bluesky) {
        m_pHandleEdit->setText(CSettings::GetInstance().GetScreenName());
        return;
    }
    if (config->GetKind() == CAppConfig::KindMastodon) {
        m_pAddressEdit->setText(QString::fromStdString(config->GetApiBase()));
        return;
    }
    m_pApiBaseEdit->setText(QString::fromStdString(config->GetApiBase()));
    m_pApiVersionEdit->setText(QString::fromStdString(config->GetApiVersion()));
    m_pConsumerKeyEdit->setText(QString::fromStdString(config->GetConsumerKey()));
    m_pConsumerSecretEdit->setText(QString::fromStdString(config->GetConsumerSecret()));
}

void CServerDlg::ShowKind(const std::string &kind)
{
    m_pKindLabel->setText(ServerKindName(kind));
}

// Disabling a field keeps its text, so ticking the box and clearing it again loses nothing that
// was typed. Each input field other than the check box belongs in one of the two lists.
void CServerDlg::ShowBluesky(bool bluesky)
{
    for (QLineEdit *edit : { m_pAddressEdit, m_pApiBaseEdit, m_pApiVersionEdit,
             m_pConsumerKeyEdit, m_pConsumerSecretEdit })
        edit->setEnabled(!bluesky);
    for (QLineEdit *edit : { m_pHandleEdit, m_pAppPasswordEdit, m_pEntrywayEdit })
        edit->setEnabled(bluesky);
}

// OK and Enter both end up here. Each return before QDialog::accept keeps the dialog open with its
// fields.
void CServerDlg::accept()
{
    const bool bluesky = m_pBlueskyCheck->isChecked();
    // Only the fields in use are sent anywhere.
    const CServerForm form = bluesky
        ? CServerForm { .m_bBluesky = true,
              .m_strHandle = m_pHandleEdit->text(),
              .m_strAppPassword = m_pAppPasswordEdit->text(),
              .m_strEntryway = Bytes(m_pEntrywayEdit) }
        : CServerForm { .m_strAddress = Bytes(m_pAddressEdit),
              .m_strApiBase = Bytes(m_pApiBaseEdit),
              .m_strApiVersion = Bytes(m_pApiVersionEdit),
              .m_strConsumerKey = Bytes(m_pConsumerKeyEdit),
              .m_strConsumerSecret = Bytes(m_pConsumerSecretEdit) };
    // The wait dialog copies the configuration, so the pointer that Get returns is needed for this
    // statement only.
    CServerWaitDlg wait(this, form, *m_configs.Get());
    const bool finished = wait.exec() == QDialog::Accepted;
    const std::optional<CServerSetup> setup = wait.GetSetup();
    // No message here: the user cancelled, or no run delivered a setup.
    if (!finished || !setup)
        return;
    // Shown before the setup is tested for being ready: if it still lacks something, the user
    // finds the URL and version already filled in behind the message.
    if (const std::optional<CDiscovery> &found = setup->m_discovery) {
        ShowKind(found->m_strKind);
        // What was found shows where the user would type it by hand.
        if (found->m_strKind == CAppConfig::KindTwitter) {
            m_pApiBaseEdit->setText(QString::fromStdString(found->m_strApiBase));
            m_pApiVersionEdit->setText(QString::fromStdString(found->m_strApiVersion));
        }
    }
    if (!setup->IsReady()) {
        ShowMessageBox(this, setup->m_strProblem);
        return;
    }
    if (setup->m_signIn)
        ShowKind(CAppConfig::KindBluesky);
    // Only a sign-in brings an account along; otherwise ChangeServer is told that there is none.
    const std::optional<CAccount> signedIn = setup->m_signIn
        ? std::make_optional(setup->m_signIn->m_account)
        : std::nullopt;
    // Two results, Unreadable and NotSaved, keep the dialog open; the others close it as accepted.
    const ServerChange change = ChangeServer(m_configs, setup->m_config, m_strConfPath, signedIn);
    if (change == ServerChange::Unreadable) {
        ShowMessageBox(this, LoadText(TextId::ConfigUnreadable).arg(m_strConfPath));
        return;
    }
    if (change == ServerChange::NotSaved) {
        ShowMessageBox(this, LoadText(TextId::ConfigWriteFailed).arg(m_strConfPath));
        return;
    }
    // An account that could not be stored counts as cleared as well, so IsAccountCleared can be
    // true although an account has just signed in.
    m_bAccountCleared
        = change == ServerChange::AccountCleared || change == ServerChange::AccountNotStored;
    // The account works for this run all the same; the user learns it will not be there at the
    // next start.
    if (change == ServerChange::AccountNotStored)
        ShowMessageBox(this, LoadText(TextId::TokenNotStored));
    QDialog::accept();
}
