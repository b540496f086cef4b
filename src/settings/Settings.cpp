#include "settings/Settings.h"

#include "platform/Helpers.h"
#include "platform/IntegerReader.h"
#include "platform/PrivateProfile.h"
#include "platform/Sealer.h"
#include "platform/WideCType.h"

namespace {

const QString AccountSection = QStringLiteral("Account");
const QString TimelineSection = QStringLiteral("TL");
const QString OptionSection = QStringLiteral("Option");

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
    static CSettings instance(InstancePath().isEmpty() ? GetExeDir() + QStringLiteral("Setting.ini")
                                                       : InstancePath());
    return instance;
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

void CSettings::ExchangeSecret(bool save, const QString &key, QString &value)
{
    const CSealer sealer = CSealer::ForCurrentUser();
    if (save) {
        if (value.isEmpty()) {
            m_iniFile.WriteString(AccountSection, key, value, false);
            return;
        }
        // Without a sealed form the key is not written at all: the plain value never reaches
        // the file.
        if (const std::optional<QString> sealed = sealer.Seal(value))
            m_iniFile.WriteString(AccountSection, key, *sealed, false);
        return;
    }
    const QString stored = m_iniFile.GetString(AccountSection, key, value, false);
    if (CSealer::IsSealed(stored))
        value = sealer.Open(stored).value_or(QString());
    else
        value = stored;
}

void CSettings::ExchangeFlag(bool save, const QString &section, const QString &key, bool &value)
{
    if (save)
        m_iniFile.WriteInt(section, key, value ? 1 : 0);
    else
        value = GetPrivateProfileInt(section, key, value ? 1 : 0, m_iniFile.GetPath()) != 0;
}

void CSettings::Serialize(bool save)
{
    ExchangeSecret(save, QStringLiteral("OAuthToken"), m_strOAuthToken);
    ExchangeSecret(save, QStringLiteral("OAuthTokenSecret"), m_strOAuthTokenSecret);
    m_iniFile.ExchangeString(save, AccountSection, QStringLiteral("ScreenName"), m_strScreenName,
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
    if (save)
        m_iniFile.WriteInt(OptionSection, vertPosKey, m_nVertPos);
    else
        m_nVertPos = GetPrivateProfileInt(OptionSection, vertPosKey, m_nVertPos,
                                          m_iniFile.GetPath());
    m_iniFile.ExchangeString(save, OptionSection, QStringLiteral("KeywordColors"),
                             m_strKeywordColors, true);
    m_iniFile.ExchangeString(save, OptionSection, QStringLiteral("Screen"), m_strScreen, false);

    if (!save)
        ParseKeywordColors();
}

void CSettings::ParseKeywordColors()
{
    m_keywordColors.clear();
    QStringList lines;
    SplitString(lines, m_strKeywordColors, QStringLiteral("\r\n"), false);
    for (const QString &line : lines) {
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
