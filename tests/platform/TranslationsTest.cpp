// SPDX-License-Identifier: MIT
#include "platform/Texts.h"
#include "platform/Translations.h"
#include "JapaneseText.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Checks the choice between Japanese and English and the texts each one yields. PrefersJapanese
// walks the user's language list, and the first language the program has decides; with none, the
// answer is English. LoadText takes no language, so a CTranslations object must be alive while
// texts are loaded.
TEST(TranslationsTest, JapaneseOnlyWhenItComesBeforeEnglish)
{
    struct Case
    {
        QStringList uiLanguages;
        bool japanese;
    };
    const Case cases[] = {
        { { "ja" }, true },
        { { "ja-JP", "ja" }, true },
        { { "en-US", "en" }, false },
        { { "C" }, false },
        { {}, false },
        // The program has no French texts: the next language it has decides.
        { { "fr-FR", "fr", "ja" }, true },
        { { "de", "en-GB", "ja" }, false },
        { { "fr" }, false },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.uiLanguages.join(u':').toStdString());
        EXPECT_EQ(CTranslations::PrefersJapanese(testCase.uiLanguages), testCase.japanese);
    }
}

TEST(TranslationsTest, EveryTextHasItsEnglishTranslation)
{
    const CTranslations english(QLocale(QLocale::English, QLocale::UnitedStates));
    // The ids are walked as numbers from 0 up to Count, so Count has to stay last in the enum and
    // the ids without gaps.
    for (int id = 0; id < static_cast<int>(TextId::Count); ++id) {
        const QString text = LoadText(static_cast<TextId>(id));
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(text.isEmpty());
        // The source texts are Japanese, so a missing English entry would show up as Japanese
        // text.
        EXPECT_FALSE(HasJapanese(text));
    }
}

TEST(TranslationsTest, JapaneseKeepsTheSourceTextsAndQtSpeaksIt)
{
    const CTranslations japanese(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(LoadText(TextId::StartButton), QStringLiteral("開始(&S)"));
    EXPECT_EQ(LoadText(TextId::CancelButton), QStringLiteral("キャンセル"));
    // The colour picker's own texts come from Qt's translations.
    EXPECT_TRUE(HasJapanese(QCoreApplication::translate("QColorDialog", "Select Color")));
}
