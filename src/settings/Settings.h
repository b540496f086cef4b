#pragma once

#include "settings/IniFile.h"

#include <QRgb>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

// The program's one settings object, loaded from Setting.ini beside the executable. It is its own
// recursive lock: threads that read it while the user may change it hold
// std::lock_guard guard(CSettings::GetInstance()).
class CSettings
{
public:
    struct CKeywordColor
    {
        QString m_strKeyword;
        QRgb m_color = 0xFF000000;
    };

    static CSettings &GetInstance();
    // Where GetInstance keeps its file (beside the executable unless set); only before its first
    // call, so tests can give the program's settings a file of their own.
    static void SetInstancePath(const QString &iniPath);

    // Binds to iniPath and loads from it; nothing is written until Serialize(true).
    explicit CSettings(const QString &iniPath);
    CSettings(const CSettings &) = delete;
    CSettings &operator=(const CSettings &) = delete;

    void lock();
    void unlock();

    // Loads (false) or saves (true) every key. Failed writes are not reported; the token and the
    // secret are written sealed, never in plain text.
    void Serialize(bool save);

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

    const QString &GetPath() const { return m_iniFile.GetPath(); }

    int m_nVertPos = 50;
    // The screen the band goes on, by its name; empty for the primary screen.
    QString m_strScreen;
    QString m_strKeywordColors;
    bool m_bHome = true;
    bool m_bMention = false;
    QStringList m_listIds;
    std::vector<CKeywordColor> m_keywordColors;

private:
    void ExchangeSecret(bool save, const QString &key, QString &value);
    void ExchangeFlag(bool save, const QString &section, const QString &key, bool &value);

    std::recursive_mutex m_lock;
    CIniFile m_iniFile;
    QString m_strOAuthToken;
    QString m_strOAuthTokenSecret;
    QString m_strScreenName;
};

// Reads "#RRGGBB" into the red, green and blue bytes of colour, leaving its alpha as it was; a
// text that is too short or lacks the '#' leaves colour unchanged.
void ParseColor(const QString &colourText, QRgb &colour);
