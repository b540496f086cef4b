// SPDX-License-Identifier: MIT
#include "settings/Settings.h"

#include "platform/Helpers.h"
#include "platform/IntegerReader.h"
#include "platform/PrivateProfile.h"
#include "platform/Sealer.h"
#include "platform/UserFolders.h"
#include "platform/WideCType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace {

const QString AccountSection = QStringLiteral("Account");
const QString TimelineSection = QStringLiteral("TL");
const QString OptionSection = QStringLiteral("Option");
const QString TokenKey = QStringLiteral("OAuthToken");
const QString TokenSecretKey = QStringLiteral("OAuthTokenSecret");

// Two characters read as the standard string-to-long conversion in base 16 reads them.
long HexPair(const QString &pair)
{
    return static_cast<long>(ReadInteger(pair, 16, IsWideSpace, 0xFFFF).m_nValue);
}

}

namespace {

QString &InstancePath()
{
    static QString path;
    return path;
}

} // namespace

void CSettings::SetInstancePath(const QString &iniPath)
{
    InstancePath() = iniPath;
}

CSettings &CSettings::GetInstance()
{
    static CSettings instance([] {
        if (!InstancePath().isEmpty())
            return InstancePath();
        // Saving needs the folder; it holds the account, so it is private.
        MakePrivateFolder(UserConfigFolder());
        return DefaultPath();
    }());
    return instance;
}

QString CSettings::DefaultPath()
{
    return ChoosePath(GetExeDir(), UserConfigFolder());
}

QString CSettings::ChoosePath(const QString &exeDir, const QString &userFolder)
{
    const QString portable = QDir(exeDir).filePath(QStringLiteral("Setting.ini"));
    // Saving replaces the file through a new one beside it, so the folder must be writable.
    if (QFileInfo(portable).isFile() && ::access(QFile::encodeName(exeDir).constData(), W_OK) == 0)
        return portable;
    return QDir(userFolder).filePath(QStringLiteral("Setting.ini"));
}

CSettings::CSettings(const QString &iniPath)
    : m_iniFile(iniPath)
{
    Serialize(false);
}

void CSettings::lock()
{
    m_lock.lock();
}

void CSettings::unlock()
{
    m_lock.unlock();
}

bool CSettings::WriteToken()
{
    const CSealer sealer = CSealer::ForCurrentUser();
    // A pair kept in the desktop's keyring leaves the file's keys empty.
    const auto sealedOrEmpty = [&](const QString &plain) {
        return plain.isEmpty() || m_bTokenInKeyring ? std::optional<QString>(QString())
                                                    : sealer.Seal(plain);
    };
    const std::optional<QString> token = sealedOrEmpty(m_strOAuthToken);
    const std::optional<QString> secret = sealedOrEmpty(m_strOAuthTokenSecret);
    // The plain values never reach the file, and an old sealed pair never stays beside the new
    // screen name.
    const bool sealed = token && secret;
    m_iniFile.WriteString(AccountSection, TokenKey, sealed ? *token : QString(), false);
    m_iniFile.WriteString(AccountSection, TokenSecretKey, sealed ? *secret : QString(), false);
    return sealed;
}

void CSettings::ReadToken()
{
    const CSealer sealer = CSealer::ForCurrentUser();
    m_bStoredTokenUnreadable = false;
    m_bStoredTokenPlain = false;
    const auto read = [&](const QString &key, QString &value) {
        const QString stored = m_iniFile.GetString(AccountSection, key, value, false);
        if (!CSealer::IsSealed(stored)) {
            value = stored;
            m_bStoredTokenPlain = m_bStoredTokenPlain || !stored.isEmpty();
            return;
        }
        const std::optional<QString> opened = sealer.Open(stored);
        value = opened.value_or(QString());
        m_bStoredTokenUnreadable = m_bStoredTokenUnreadable || !opened;
    };
    read(TokenKey, m_strOAuthToken);
    read(TokenSecretKey, m_strOAuthTokenSecret);
}

void CSettings::ExchangeFlag(bool save, const QString &section, const QString &key, bool &value)
{
    if (save)
        m_iniFile.WriteInt(section, key, value ? 1 : 0);
    else
        value = GetPrivateProfileInt(section, key, value ? 1 : 0, m_iniFile.GetPath()) != 0;
}

CSettings::SaveResult CSettings::Serialize(bool save)
{
    bool tokenSealed = true;
    if (save) {
        m_iniFile.HoldWrites();
        tokenSealed = WriteToken();
    } else {
        ReadToken();
    }
    m_iniFile.ExchangeString(save, AccountSection, QStringLiteral("ScreenName"), m_strScreenName,
                             false);
    const QString forgottenKey = QStringLiteral("ForgottenInKeyring");
    const QString forgotten = m_iniFile.GetString(AccountSection, forgottenKey, QString(), false);
    // The key appears only once something is forgotten, so the file keeps its usual keys.
    if (!save)
        SplitString(m_forgottenKeyringEntries, forgotten, QStringLiteral(","), true);
    else if (!m_forgottenKeyringEntries.isEmpty() || !forgotten.isEmpty())
        m_iniFile.WriteString(AccountSection, forgottenKey, m_forgottenKeyringEntries.join(u','),
                              false);

    ExchangeFlag(save, TimelineSection, QStringLiteral("Home"), m_bHome);
    ExchangeFlag(save, TimelineSection, QStringLiteral("Mention"), m_bMention);
    const QString listIdsKey = QStringLiteral("ListIds");
    if (save)
        m_iniFile.WriteString(TimelineSection, listIdsKey, m_listIds.join(u','), false);
    else
        SplitString(m_listIds, m_iniFile.GetString(TimelineSection, listIdsKey, QString(), false),
                    QStringLiteral(","), true);

    const QString vertPosKey = QStringLiteral("VertPos");
    if (save) {
        m_iniFile.WriteInt(OptionSection, vertPosKey, m_nVertPos);
    } else {
        // A hand-edited value far out of range would overflow the band's position arithmetic.
        m_nVertPos = std::clamp(
            GetPrivateProfileInt(OptionSection, vertPosKey, m_nVertPos, m_iniFile.GetPath()),
            VertPosMin, VertPosMax);
    }
    m_iniFile.ExchangeString(save, OptionSection, QStringLiteral("KeywordColors"),
                             m_strKeywordColors, true);
    m_iniFile.ExchangeString(save, OptionSection, QStringLiteral("Screen"), m_strScreen, false);

    if (!save) {
        ParseKeywordColors();
        return SaveResult::Saved;
    }
    if (!m_iniFile.CommitWrites())
        return SaveResult::NotWritten;
    m_bStoredTokenUnreadable = false;
    m_bStoredTokenPlain = false;
    return tokenSealed ? SaveResult::Saved : SaveResult::TokenNotSealed;
}

void CSettings::ParseKeywordColors()
{
    m_keywordColors.clear();
    for (const QString &line : SplitLines(m_strKeywordColors)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        QRgb colour = 0;
        ParseColor(line.mid(equals + 1), colour);
        m_keywordColors.push_back({ line.left(equals), 0xFF000000 | (colour & 0x00FFFFFF) });
    }
}

QRgb CSettings::GetKeywordColor(const QString &name, const QString &text)
{
    std::lock_guard guard(m_lock);
    for (const CKeywordColor &rule : m_keywordColors) {
        if (name.contains(rule.m_strKeyword) || text.contains(rule.m_strKeyword))
            return rule.m_color;
    }
    return 0xFFFFFFFF;
}

bool CSettings::ContainsListId(const QString &id) const
{
    return m_listIds.contains(id);
}

void ParseColor(const QString &colourText, QRgb &colour)
{
    if (colourText.size() < 7 || colourText[0] != u'#')
        return;
    const QRgb red = static_cast<QRgb>(HexPair(colourText.mid(1, 2))) & 0xFF;
    const QRgb green = static_cast<QRgb>(HexPair(colourText.mid(3, 2))) & 0xFF;
    const QRgb blue = static_cast<QRgb>(HexPair(colourText.mid(5, 2))) & 0xFF;
    colour = (colour & 0xFF000000) | (red << 16) | (green << 8) | blue;
}
