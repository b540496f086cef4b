#pragma once

#include "app/AppConfig.h"
#include "display/WorkThread.h"

#include <QDialog>
#include <QList>
#include <QString>

// Fetches the account's lists on a worker while it shows that it is doing so, and closes itself
// when the worker has finished. Neither Enter nor Escape closes it.
class CListWaitDlg : public QDialog, public CWorkThread
{
    Q_OBJECT

public:
    struct CItem
    {
        QString m_strName;
        QString m_strId;
    };
    using CItems = QList<CItem>;

    // Reads the application configuration (corvane.conf next to the executable, environment).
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

    CAppConfig m_config;
    bool m_bConfigured = false;
    bool m_bStarted = false;
    bool m_bDone = false;
};
