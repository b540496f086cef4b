// SPDX-License-Identifier: MIT
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

CTranslations::CTranslations(const QLocale &locale)
{
    // When Japanese is preferred, no translator is installed for the program's own texts, so
    // lookups fall back to the source strings. A failed load ends the same way.
    if (!PrefersJapanese(locale.uiLanguages()) &&
        m_appTranslator.load(QStringLiteral(":/i18n/corvane_en.qm")))
        QCoreApplication::installTranslator(&m_appTranslator);
    if (m_qtTranslator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtTranslator);
}

CTranslations::~CTranslations()
{
    // Removing a translator that was never installed does nothing, so the results of the two loads
    // need not be remembered.
    QCoreApplication::removeTranslator(&m_qtTranslator);
    QCoreApplication::removeTranslator(&m_appTranslator);
}

bool CTranslations::PrefersJapanese(const QStringList &uiLanguages)
{
    for (const QString &name : uiLanguages) {
        // Other languages are skipped: "fr-FR", "ja-JP", "en-US" gives true.
        const QLocale::Language language = QLocale(name).language();
        if (language == QLocale::Japanese)
            return true;
        if (language == QLocale::English)
            return false;
    }
    return false;
}
