// SPDX-License-Identifier: MIT
#pragma once

#include "settings/IniFile.h"

#include <QRgb>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

// The program's one settings object, loaded from the user's Setting.ini (DefaultPath). It is its
// own recursive lock: threads that read it while the user may change it hold
// std::lock_guard guard(CSettings::GetInstance()).
class CSettings
{
public:
    struct CKeywordColor
    {
        QString m_strKeyword;
        QRgb m_color = 0xFF000000;
    };

    // What a save stored.
    enum class SaveResult
    {
        Saved,
        // The token could not be sealed: the file holds everything else and empty token keys.
        TokenNotSealed,
        // The file could not be replaced and holds what it held before.
        NotWritten,
    };

    static CSettings &GetInstance();
    // Where GetInstance keeps its file (DefaultPath unless set); only before its first call, so
    // tests can give the program's settings a file of their own.
    static void SetInstancePath(const QString &iniPath);
    // ChoosePath for this executable and the user's configuration folder.
    static QString DefaultPath();
    // A Setting.ini already beside the executable in a folder the program may write (portable
    // use), else the one in userFolder.
    static QString ChoosePath(const QString &exeDir, const QString &userFolder);

    // Binds to iniPath and loads from it; nothing is written until Serialize(true).
    explicit CSettings(const QString &iniPath);
    CSettings(const CSettings &) = delete;
    CSettings &operator=(const CSettings &) = delete;

    void lock();
    void unlock();

    // Loads (false) or saves (true) every key; a load gives Saved. A save replaces the file in one
    // step, so it never holds one account's token beside another's secret or name. The token and
    // the secret are written sealed, never in plain text.
    SaveResult Serialize(bool save);

    QString GetOAuthToken() const { return m_strOAuthToken; }
    QString GetOAuthTokenSecret() const { return m_strOAuthTokenSecret; }
    QString GetScreenName() const { return m_strScreenName; }
    void SetOAuthToken(const QString &token) { m_strOAuthToken = token; }
    void SetOAuthTokenSecret(const QString &secret) { m_strOAuthTokenSecret = secret; }
    void SetScreenName(const QString &name) { m_strScreenName = name; }

    // Rebuilds m_keywordColors from the "keyword=#RRGGBB" lines of m_strKeywordColors.
    void ParseKeywordColors();
    // The colour of the first rule whose keyword occurs in name or text, else opaque white.
    QRgb GetKeywordColor(const QString &name, const QString &text);
    bool ContainsListId(const QString &id) const;
    // The file holds a sealed token or secret that the last load could not open (sealed on
    // another machine or under a lost key); cleared by the next save that reaches the file.
    bool IsStoredTokenUnreadable() const { return m_bStoredTokenUnreadable; }

    const QString &GetPath() const { return m_iniFile.GetPath(); }

    // The file holds a token or secret in plain text (an older version or a hand edit wrote it);
    // cleared by the next save that reaches the file.
    bool IsStoredTokenPlain() const { return m_bStoredTokenPlain; }

    // While the token pair is kept in the desktop's keyring (CTokenStore decides), saving writes
    // the file's token keys empty.
    void SetTokenInKeyring(bool inKeyring) { m_bTokenInKeyring = inKeyring; }
    // The keyring entry of the server the pair belongs to (CTokenStore names it); not saved.
    const QString &GetKeyringEntry() const { return m_strKeyringEntry; }
    void SetKeyringEntry(const QString &entry) { m_strKeyringEntry = entry; }
    // Keyring entries whose pair was forgotten while the keyring could not be seen to delete it;
    // saved, so that they win over the keyring at the next start.
    const QStringList &GetForgottenKeyringEntries() const { return m_forgottenKeyringEntries; }
    void SetForgottenKeyringEntries(const QStringList &entries)
    {
        m_forgottenKeyringEntries = entries;
    }

    // The band's position in percent of the free height, and its range.
    static constexpr int VertPosMin = 0;
    static constexpr int VertPosMax = 100;
    int m_nVertPos = 50;
    // The screen the band goes on, by its name; empty for the primary screen.
    QString m_strScreen;
    QString m_strKeywordColors;
    bool m_bHome = true;
    bool m_bMention = false;
    QStringList m_listIds;
    std::vector<CKeywordColor> m_keywordColors;

private:
    // Both sealed, or both keys empty when either cannot be sealed; false then.
    bool WriteToken();
    void ReadToken();
    void ExchangeFlag(bool save, const QString &section, const QString &key, bool &value);

    std::recursive_mutex m_lock;
    CIniFile m_iniFile;
    QString m_strOAuthToken;
    QString m_strOAuthTokenSecret;
    QString m_strScreenName;
    bool m_bStoredTokenUnreadable = false;
    bool m_bStoredTokenPlain = false;
    bool m_bTokenInKeyring = false;
    QString m_strKeyringEntry;
    QStringList m_forgottenKeyringEntries;
};

// Reads "#RRGGBB" into the red, green and blue bytes of colour, leaving its alpha as it was; a
// text that is too short or lacks the '#' leaves colour unchanged.
void ParseColor(const QString &colourText, QRgb &colour);
