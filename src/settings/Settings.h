// SPDX-License-Identifier: MIT
#pragma once

#include "display/BandFont.h"
#include "display/KeywordColors.h"
#include "display/MuteRules.h"
#include "settings/IniFile.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>

// The program's one settings object, loaded from the user's Setting.ini (DefaultPath). Every
// value is read and written through its accessors, from any thread. After a save or a reload it
// announces which values changed (Changed), so whoever shows or uses a value follows it without
// being told by whoever changed it. It is its own recursive lock: a thread that reads several
// values that must belong together holds std::lock_guard guard(CSettings::GetInstance()).
class CSettings : public QObject
{
    Q_OBJECT

public:
    // What an announcement names as changed.
    enum class Change {
        // The token pair or the account's name.
        Account = 0x01,
        // Home, mentions or the chosen lists.
        Timelines = 0x02,
        VertPos = 0x04,
        Screen = 0x08,
        KeywordColors = 0x10,
        // The band's font family, size or outline.
        BandFont = 0x20,
        Speed = 0x40,
        MuteRules = 0x80,
        // The global keys that pause and hide the band.
        BandKeys = 0x100,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    // The timelines the poller follows.
    struct CTimelines
    {
        bool m_bHome = true;
        bool m_bMention = false;
        QStringList m_listIds;
        bool operator==(const CTimelines &) const = default;
    };

    // The global keys that pause and hide the band, each in QKeySequence's portable text;
    // empty for none.
    struct CBandKeys
    {
        QString m_strPause;
        QString m_strHide;
        bool operator==(const CBandKeys &) const = default;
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
    ~CSettings() override;

    void lock();
    void unlock();

    // Loads (false) or saves (true) every key, then announces what changed; a load gives Saved.
    // A save replaces the file in one step, so it never holds one account's token beside another's
    // secret or name. The token and the secret are written sealed, never in plain text. The
    // values set stay in use for this run whatever a save stored.
    SaveResult Serialize(bool save);
    // Announces the values that changed since the last announcement, on the calling thread,
    // after the lock is released; for values set from elsewhere than the file (the keyring).
    void AnnounceChanges();

    QString GetOAuthToken() const;
    QString GetOAuthTokenSecret() const;
    QString GetScreenName() const;
    void SetOAuthToken(const QString &token);
    void SetOAuthTokenSecret(const QString &secret);
    void SetScreenName(const QString &name);

    CTimelines GetTimelines() const;
    void SetTimelines(const CTimelines &timelines);
    bool ContainsListId(const QString &id) const;

    // The band's position in percent of the free height, and its range.
    static constexpr int VertPosMin = 0;
    static constexpr int VertPosMax = 100;
    int GetVertPos() const;
    // Kept within VertPosMin..VertPosMax.
    void SetVertPos(int percent);
    // The screen the band goes on, by its name; empty for the primary screen.
    QString GetScreen() const;
    void SetScreen(const QString &name);
    // The "keyword=#RRGGBB" lines as the user wrote them, and the rules they make.
    QString GetKeywordColorsText() const;
    void SetKeywordColorsText(const QString &lines);
    CKeywordColors GetKeywordColors() const;
    // Sizes kept within CBandFont's ranges; an empty family is the default one.
    CBandFont GetBandFont() const;
    void SetBandFont(const CBandFont &font);
    // The band's speed in percent of its own: SpeedMin..SpeedMax in steps of SpeedStep.
    static constexpr int SpeedMin = 50;
    static constexpr int SpeedMax = 200;
    static constexpr int SpeedStep = 50;
    int GetSpeed() const;
    // Kept to the nearest speed offered.
    void SetSpeed(int percent);
    // The mute rule lines as the user wrote them, and the rules they make.
    QString GetMuteRulesText() const;
    void SetMuteRulesText(const QString &lines);
    CMuteRules GetMuteRules() const;
    CBandKeys GetBandKeys() const;
    void SetBandKeys(const CBandKeys &keys);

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

signals:
    void Changed(CSettings::Changes changes);

private:
    // What announcements compare.
    struct CValues
    {
        QString m_strOAuthToken;
        QString m_strOAuthTokenSecret;
        QString m_strScreenName;
        CTimelines m_timelines;
        int m_nVertPos = 50;
        QString m_strScreen;
        QString m_strKeywordColors;
        CBandFont m_bandFont;
        int m_nSpeed = 100;
        QString m_strMuteRules;
        CBandKeys m_bandKeys;
    };
    // The values of a that differ in b.
    static Changes Compare(const CValues &a, const CValues &b);

    // Serialize under the lock, without the announcement.
    SaveResult Exchange(bool save);
    // Both sealed, or both keys empty when either cannot be sealed; false then.
    bool WriteToken();
    void ReadToken();
    void ExchangeFlag(bool save, const QString &section, const QString &key, bool &value);

    mutable std::recursive_mutex m_lock;
    CIniFile m_iniFile;
    CValues m_values;
    // As last announced.
    CValues m_announced;
    CKeywordColors m_keywordColors;
    CMuteRules m_muteRules;
    bool m_bStoredTokenUnreadable = false;
    bool m_bStoredTokenPlain = false;
    bool m_bTokenInKeyring = false;
    QString m_strKeyringEntry;
    QStringList m_forgottenKeyringEntries;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CSettings::Changes)
