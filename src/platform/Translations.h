// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QStringList>
#include <QTranslator>

// The program's texts and Qt's own (the colour picker's) in the user's language, installed for
// the object's lifetime. The texts are written in Japanese: a Japanese user gets them as they
// are, everyone else the English translation.
class CTranslations
{
public:
    explicit CTranslations(const QLocale &locale);
    ~CTranslations();
    CTranslations(const CTranslations &) = delete;
    CTranslations &operator=(const CTranslations &) = delete;

    // True when the first of the languages, in the user's order of preference, that the program
    // has texts for is Japanese; false for English or when none is.
    static bool PrefersJapanese(const QStringList &uiLanguages);

private:
    QTranslator m_appTranslator;
    QTranslator m_qtTranslator;
};
