// SPDX-License-Identifier: MIT
#include "settings/Settings.h"

#include "platform/Helpers.h"
#include "platform/PrivateProfile.h"
#include "platform/Sealer.h"
#include "platform/UserFolders.h"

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

// Applied both on load and in SetBandFont, so a font from either way obeys the same limits. A
// blank family becomes the default one; any other family is kept as written, without checking that
// it exists.
CBandFont BoundedFont(CBandFont font)
{
    if (font.m_strFamily.trimmed().isEmpty())
        font.m_strFamily = CBandFont::DefaultFamily();
    font.m_nSize = std::clamp(font.m_nSize, CBandFont::SizeMin, CBandFont::SizeMax);
    font.m_nOutline = std::clamp(font.m_nOutline, CBandFont::OutlineMin, CBandFont::OutlineMax);
    return font;
}

// Clamps, then rounds to the nearest multiple of the step, halves going up: with a step of 10, 44
// gives 49 / 10 * 10 = 40 and 45 gives 50. SpeedMin and SpeedMax must themselves be multiples of
// the step, or rounding could leave the range.
int OfferedSpeed(int percent)
{
    const int step = CSettings::SpeedStep;
    const int bounded = std::clamp(percent, CSettings::SpeedMin, CSettings::SpeedMax);
    return (bounded + step / 2) / step * step;
}

} // namespace

namespace {

// A static inside a function is built on first use, so it does not depend on the order in which
// source files are initialized. Empty means no path was set.
QString &InstancePath()
{
    static QString path;
    return path;
}

} // namespace

// Has an effect only before the first GetInstance, which reads the path once while building the
// instance. There is no lock here, so set it before other threads start.
void CSettings::SetInstancePath(const QString &iniPath)
{
    InstancePath() = iniPath;
}

CSettings &CSettings::GetInstance()
{
    // The lambda runs once, during the first call. A path set beforehand is used as it is, and the
    // user's folder is then not created.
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

// A Setting.ini beside the executable wins only if it is an existing file in a writable folder.
// Otherwise the user folder's path is returned whether or not that file exists yet.
QString CSettings::ChoosePath(const QString &exeDir, const QString &userFolder)
{
    const QString portable = QDir(exeDir).filePath(QStringLiteral("Setting.ini"));
    // Saving replaces the file through a new one beside it, so the folder must be writable.
    if (QFileInfo(portable).isFile() && ::access(QFile::encodeName(exeDir).constData(), W_OK) == 0)
        return portable;
    return QDir(userFolder).filePath(QStringLiteral("Setting.ini"));
}

// Loading ends in AnnounceChanges, before anyone can be connected to Changed. What remains is that
// m_announced equals the loaded values, so later announcements are measured from them.
CSettings::CSettings(const QString &iniPath)
    : m_iniFile(iniPath)
{
    Serialize(false);
}

CSettings::~CSettings() = default;

// With unlock this makes the object itself usable with std::lock_guard. It is the same m_lock that
// the getters, setters and Serialize take.
void CSettings::lock() { m_lock.lock(); }

void CSettings::unlock() { m_lock.unlock(); }

// Queues both token keys as a pair and returns false when either could not be sealed. If the token
// seals but the secret does not, both keys are written empty. Exchange calls it with writes held
// and m_lock taken.
bool CSettings::WriteToken()
{
    const CSealer sealer = CSealer::ForCurrentUser();
    // A pair kept in the desktop's keyring leaves the file's keys empty.
    const auto sealedOrEmpty = [&](const QString &plain) {
        // An empty text inside the optional counts as success, so a signed-out account or a pair
        // in the keyring is not reported as a sealing failure. Only a failed Seal gives an empty
        // optional.
        return plain.isEmpty() || m_bTokenInKeyring ? std::optional<QString>(QString())
                                                    : sealer.Seal(plain);
    };
    const std::optional<QString> token = sealedOrEmpty(m_values.m_strOAuthToken);
    const std::optional<QString> secret = sealedOrEmpty(m_values.m_strOAuthTokenSecret);
    // The plain values never reach the file, and an old sealed pair never stays beside the new
    // screen name.
    const bool sealed = token && secret;
    m_iniFile.WriteString(AccountSection, TokenKey, sealed ? *token : QString(), false);
    m_iniFile.WriteString(AccountSection, TokenSecretKey, sealed ? *secret : QString(), false);
    return sealed;
}

// Accepts sealed and plain values alike and records in two flags what the file held. A sealed
// value that cannot be opened loads as empty, so the account looks signed out while
// m_bStoredTokenUnreadable tells why.
void CSettings::ReadToken()
{
    const CSealer sealer = CSealer::ForCurrentUser();
    // Cleared once for both reads, because the lambda only adds to the flags: a good secret must
    // not hide an unreadable token.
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
    read(TokenKey, m_values.m_strOAuthToken);
    read(TokenSecretKey, m_values.m_strOAuthTokenSecret);
}

// Stored as 1 or 0, but any non-zero number reads as true. A missing key keeps the current value,
// which is passed as the default.
void CSettings::ExchangeFlag(bool save, const QString &section, const QString &key, bool &value)
{
    if (save)
        m_iniFile.WriteInt(section, key, value ? 1 : 0);
    else
        value = GetPrivateProfileInt(section, key, value ? 1 : 0, m_iniFile.GetPath()) != 0;
}

// The lock is released before AnnounceChanges, which takes it again itself. Changes are announced
// even when the save failed, since they concern the values in memory and not the file.
CSettings::SaveResult CSettings::Serialize(bool save)
{
    SaveResult result = SaveResult::Saved;
    {
        std::lock_guard guard(m_lock);
        result = Exchange(save);
    }
    AnnounceChanges();
    return result;
}

// One routine for both directions, so a key cannot be saved under one name and loaded under
// another. The caller holds m_lock.
CSettings::SaveResult CSettings::Exchange(bool save)
{
    bool tokenSealed = true;
    if (save) {
        // Must come before WriteToken, the first writer: from here to CommitWrites all keys are
        // collected, so the file never has a new token beside an old screen name.
        m_iniFile.HoldWrites();
        tokenSealed = WriteToken();
    } else {
        ReadToken();
    }
    m_iniFile.ExchangeString(
        save, AccountSection, QStringLiteral("ScreenName"), m_values.m_strScreenName, false);
    const QString forgottenKey = QStringLiteral("ForgottenInKeyring");
    // Read when saving too. Held writes are not visible to reads, so this is the list still on
    // disk, and a non-empty one must be overwritten even when the list in memory is now empty.
    const QString forgotten = m_iniFile.GetString(AccountSection, forgottenKey, QString(), false);
    // The key appears only once something is forgotten, so the file keeps its usual keys.
    if (!save)
        SplitString(m_forgottenKeyringEntries, forgotten, QStringLiteral(","), true);
    else if (!m_forgottenKeyringEntries.isEmpty() || !forgotten.isEmpty())
        m_iniFile.WriteString(AccountSection, forgottenKey, m_forgottenKeyringEntries.join(u','),
                              false);

    CTimelines &timelines = m_values.m_timelines;
    ExchangeFlag(save, TimelineSection, QStringLiteral("Home"), timelines.m_bHome);
    ExchangeFlag(save, TimelineSection, QStringLiteral("Mention"), timelines.m_bMention);
    // The default on load is an empty text, not the current list, unlike the flags above, which
    // keep their value when the key is missing.
    const QString listIdsKey = QStringLiteral("ListIds");
    if (save)
        m_iniFile.WriteString(TimelineSection, listIdsKey, timelines.m_listIds.join(u','), false);
    else
        SplitString(timelines.m_listIds,
            m_iniFile.GetString(TimelineSection, listIdsKey, QString(), false), QStringLiteral(","),
            true);

    const QString vertPosKey = QStringLiteral("VertPos");
    if (save) {
        m_iniFile.WriteInt(OptionSection, vertPosKey, m_values.m_nVertPos);
    } else {
        // A hand-edited value far out of range would overflow the band's position arithmetic.
        m_values.m_nVertPos = std::clamp(GetPrivateProfileInt(OptionSection, vertPosKey,
                                             m_values.m_nVertPos, m_iniFile.GetPath()),
            VertPosMin, VertPosMax);
    }
    // Line breaks are escaped here and for MuteRules because both texts hold one entry per line,
    // while a value in the file has only one line.
    m_iniFile.ExchangeString(
        save, OptionSection, QStringLiteral("KeywordColors"), m_values.m_strKeywordColors, true);
    m_iniFile.ExchangeString(
        save, OptionSection, QStringLiteral("Screen"), m_values.m_strScreen, false);

    CBandFont &font = m_values.m_bandFont;
    m_iniFile.ExchangeString(save, OptionSection, QStringLiteral("FontFamily"), font.m_strFamily,
                             false);
    // Carries numbers as they are, without a range check; the load branch at the end brings font
    // and speed into range.
    const auto exchangeInt = [&](const QString &key, int &value) {
        if (save)
            m_iniFile.WriteInt(OptionSection, key, value);
        else
            value = GetPrivateProfileInt(OptionSection, key, value, m_iniFile.GetPath());
    };
    exchangeInt(QStringLiteral("FontSize"), font.m_nSize);
    exchangeInt(QStringLiteral("Outline"), font.m_nOutline);
    exchangeInt(QStringLiteral("Speed"), m_values.m_nSpeed);
    m_iniFile.ExchangeString(
        save, OptionSection, QStringLiteral("MuteRules"), m_values.m_strMuteRules, true);
    m_iniFile.ExchangeString(
        save, OptionSection, QStringLiteral("PauseKey"), m_values.m_bandKeys.m_strPause, false);
    m_iniFile.ExchangeString(
        save, OptionSection, QStringLiteral("HideKey"), m_values.m_bandKeys.m_strHide, false);

    if (!save) {
        // Hand edits out of range read as the nearest value offered.
        font = BoundedFont(font);
        m_values.m_nSpeed = OfferedSpeed(m_values.m_nSpeed);
        // The load fills the texts directly, bypassing the setters that normally keep the parsed
        // forms in step, so both are parsed again here.
        m_keywordColors = CKeywordColors::Parse(m_values.m_strKeywordColors);
        m_muteRules = CMuteRules::Parse(m_values.m_strMuteRules);
        return SaveResult::Saved;
    }
    // A failed commit leaves the file as it was, so the two flags about the stored token stay too.
    // This result takes precedence over TokenNotSealed.
    if (!m_iniFile.CommitWrites())
        return SaveResult::NotWritten;
    // The file now holds the token keys sealed or empty, so neither flag applies any longer.
    // TokenNotSealed means that everything else was saved.
    m_bStoredTokenUnreadable = false;
    m_bStoredTokenPlain = false;
    return tokenSealed ? SaveResult::Saved : SaveResult::TokenNotSealed;
}

// Each field of CValues needs its place here: a field left out would change without ever being
// announced. Colors and rules are compared as text, so an edited line counts even if it parses the
// same.
CSettings::Changes CSettings::Compare(const CValues &a, const CValues &b)
{
    Changes changes;
    changes.setFlag(Change::Account,
        a.m_strOAuthToken != b.m_strOAuthToken || a.m_strOAuthTokenSecret != b.m_strOAuthTokenSecret
            || a.m_strScreenName != b.m_strScreenName);
    changes.setFlag(Change::Timelines, a.m_timelines != b.m_timelines);
    changes.setFlag(Change::VertPos, a.m_nVertPos != b.m_nVertPos);
    changes.setFlag(Change::Screen, a.m_strScreen != b.m_strScreen);
    changes.setFlag(Change::KeywordColors, a.m_strKeywordColors != b.m_strKeywordColors);
    changes.setFlag(Change::BandFont, a.m_bandFont != b.m_bandFont);
    changes.setFlag(Change::Speed, a.m_nSpeed != b.m_nSpeed);
    changes.setFlag(Change::MuteRules, a.m_strMuteRules != b.m_strMuteRules);
    changes.setFlag(Change::BandKeys, a.m_bandKeys != b.m_bandKeys);
    return changes;
}

// Comparing and remembering happen under one lock, so two threads cannot announce the same change
// twice. The signal goes out after unlocking, so a connected slot can call the getters. A value
// changed and set back between two announcements, say speed 100 to 120 to 100, emits nothing.
void CSettings::AnnounceChanges()
{
    Changes changes;
    {
        std::lock_guard guard(m_lock);
        changes = Compare(m_announced, m_values);
        m_announced = m_values;
    }
    if (changes)
        emit Changed(changes);
}

QString CSettings::GetOAuthToken() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_strOAuthToken;
}

QString CSettings::GetOAuthTokenSecret() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_strOAuthTokenSecret;
}

QString CSettings::GetScreenName() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_strScreenName;
}

// Like the other setters, changes only memory: the file follows with Serialize(true), and Changed
// is emitted at the next AnnounceChanges.
void CSettings::SetOAuthToken(const QString &token)
{
    std::lock_guard guard(m_lock);
    m_values.m_strOAuthToken = token;
}

void CSettings::SetOAuthTokenSecret(const QString &secret)
{
    std::lock_guard guard(m_lock);
    m_values.m_strOAuthTokenSecret = secret;
}

void CSettings::SetScreenName(const QString &name)
{
    std::lock_guard guard(m_lock);
    m_values.m_strScreenName = name;
}

CSettings::CTimelines CSettings::GetTimelines() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_timelines;
}

void CSettings::SetTimelines(const CTimelines &timelines)
{
    std::lock_guard guard(m_lock);
    m_values.m_timelines = timelines;
}

// The whole id must match, including case.
bool CSettings::ContainsListId(const QString &id) const
{
    std::lock_guard guard(m_lock);
    return m_values.m_timelines.m_listIds.contains(id);
}

int CSettings::GetVertPos() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_nVertPos;
}

// The same limits as on load, so a saved position reads back unchanged.
void CSettings::SetVertPos(int percent)
{
    std::lock_guard guard(m_lock);
    m_values.m_nVertPos = std::clamp(percent, VertPosMin, VertPosMax);
}

QString CSettings::GetScreen() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_strScreen;
}

void CSettings::SetScreen(const QString &name)
{
    std::lock_guard guard(m_lock);
    m_values.m_strScreen = name;
}

QString CSettings::GetKeywordColorsText() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_strKeywordColors;
}

// Text and parsed form are replaced under one lock, so no reader gets colors that belong to
// another text.
void CSettings::SetKeywordColorsText(const QString &lines)
{
    std::lock_guard guard(m_lock);
    m_values.m_strKeywordColors = lines;
    m_keywordColors = CKeywordColors::Parse(lines);
}

// Returns a copy, so the caller can match against it without holding the lock while the settings
// change.
CKeywordColors CSettings::GetKeywordColors() const
{
    std::lock_guard guard(m_lock);
    return m_keywordColors;
}

CBandFont CSettings::GetBandFont() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_bandFont;
}

// Out-of-range values are corrected and not refused, so GetBandFont may return something other
// than what was passed.
void CSettings::SetBandFont(const CBandFont &font)
{
    std::lock_guard guard(m_lock);
    m_values.m_bandFont = BoundedFont(font);
}

int CSettings::GetSpeed() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_nSpeed;
}

// Rounded as on load, so a speed that was saved and loaded again does not show up as a change.
void CSettings::SetSpeed(int percent)
{
    std::lock_guard guard(m_lock);
    m_values.m_nSpeed = OfferedSpeed(percent);
}

QString CSettings::GetMuteRulesText() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_strMuteRules;
}

// Parsed at once, as with the keyword colors, so GetMuteRules need not parse on each call.
void CSettings::SetMuteRulesText(const QString &lines)
{
    std::lock_guard guard(m_lock);
    m_values.m_strMuteRules = lines;
    m_muteRules = CMuteRules::Parse(lines);
}

CMuteRules CSettings::GetMuteRules() const
{
    std::lock_guard guard(m_lock);
    return m_muteRules;
}

CSettings::CBandKeys CSettings::GetBandKeys() const
{
    std::lock_guard guard(m_lock);
    return m_values.m_bandKeys;
}

// Stored as given; the key texts are not checked here.
void CSettings::SetBandKeys(const CBandKeys &keys)
{
    std::lock_guard guard(m_lock);
    m_values.m_bandKeys = keys;
}
