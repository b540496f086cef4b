#include "platform/Texts.h"

#include <QCoreApplication>

#include <array>
#include <cstddef>

namespace {

struct CText
{
    TextId m_id;
    const char *m_strSource;
};

// In the order of TextId; the check below keeps the two in step.
constexpr CText Table[] = {
    { TextId::StartButton, QT_TRANSLATE_NOOP("Corvane", "開始(&S)") },
    { TextId::StopButton, QT_TRANSLATE_NOOP("Corvane", "停止(&T)") },
    { TextId::SettingButton, QT_TRANSLATE_NOOP("Corvane", "設定(&C)") },
    { TextId::AccountGroup, QT_TRANSLATE_NOOP("Corvane", "アカウント") },
    { TextId::AuthorizeButton, QT_TRANSLATE_NOOP("Corvane", "アカウントを認証する(&A)") },
    { TextId::AuthorizedAccountLabel, QT_TRANSLATE_NOOP("Corvane", "認証されたアカウント名 : ") },
    { TextId::TrayShow, QT_TRANSLATE_NOOP("Corvane", "画面の表示(&S)") },
    { TextId::TrayExit, QT_TRANSLATE_NOOP("Corvane", "終了(&X)") },
    { TextId::BacklogToolTip, QT_TRANSLATE_NOOP("Corvane", "%1\n表示待ち %2 件") },
    { TextId::BacklogTitle, QT_TRANSLATE_NOOP("Corvane", "%1 - 表示待ち %2 件") },
    { TextId::SystemName, QT_TRANSLATE_NOOP("Corvane", "システム") },
    { TextId::StartedTweet, QT_TRANSLATE_NOOP("Corvane", "%1 Ver.%2 を起動しました。") },
    { TextId::SampleTweet, QT_TRANSLATE_NOOP("Corvane", "これはサンプルツイートです。") },
    { TextId::IconFolderFailed,
      QT_TRANSLATE_NOOP("Corvane", "アイコンフォルダの作成に失敗しました。") },
    { TextId::BandNeedsX11,
      QT_TRANSLATE_NOOP("Corvane", "ツイートを流す帯を常に手前の決まった位置に表示するには X11 か "
                                   "XWayland が必要です。Wayland だけのデスクトップでは帯を表示"
                                   "しません。") },
    { TextId::AuthorizationFailed, QT_TRANSLATE_NOOP("Corvane", "認証に失敗しました。") },
    { TextId::PinTitle, QT_TRANSLATE_NOOP("Corvane", "アカウントの認証") },
    { TextId::PinGroup, QT_TRANSLATE_NOOP("Corvane", "暗証番号の入力") },
    { TextId::PinInstructions,
      QT_TRANSLATE_NOOP("Corvane",
                        "Webブラウザが起動しますので、Corvaneのアクセスを許可してください。\n"
                        "許可をすると、暗証番号が表示されますので、それをここへ入力して"
                        "ください。") },
    { TextId::PasteButton, QT_TRANSLATE_NOOP("Corvane", "貼り付け") },
    { TextId::BrowserFallback,
      QT_TRANSLATE_NOOP("Corvane", "もし、ブラウザが起動しない場合は、↓こちらのURLへアクセス"
                                   "してください。") },
    { TextId::CopyButton, QT_TRANSLATE_NOOP("Corvane", "コピー") },
    { TextId::PinMissing, QT_TRANSLATE_NOOP("Corvane", "暗証番号を入力してください。") },
    { TextId::ListWaitTitle, QT_TRANSLATE_NOOP("Corvane", "リスト取得中...") },
    { TextId::ListWaitText, QT_TRANSLATE_NOOP("Corvane", "リストを取得しています...") },
    { TextId::SettingTitle, QT_TRANSLATE_NOOP("Corvane", "設定") },
    { TextId::TimelinesGroup, QT_TRANSLATE_NOOP("Corvane", "表示するタイムライン(&T)") },
    { TextId::DisplayGroup, QT_TRANSLATE_NOOP("Corvane", "表示・デザイン(&D)") },
    { TextId::VertPosLabel, QT_TRANSLATE_NOOP("Corvane", "上下の位置(&V) :  ") },
    { TextId::PercentLabel, QT_TRANSLATE_NOOP("Corvane", "％") },
    { TextId::KeywordColorsLabel,
      QT_TRANSLATE_NOOP("Corvane", "キーワードを含むツイートの色(&C) :  ") },
    { TextId::KeywordColorsHelp,
      QT_TRANSLATE_NOOP("Corvane", "キーワード=#RRGGBB\n\nの書式で文字の色を定義してください。\n\n"
                                   "指定したキーワードが名前またはつぶやきに含まれている場合、"
                                   "そのつぶやき全体を指定した色で表示します。\n\n"
                                   "例) @rivedidizav=#ff0000\n\n改行すればいくつでも定義できます。") },
    { TextId::InsertColorButton, QT_TRANSLATE_NOOP("Corvane", "色の挿入...") },
    { TextId::HomeTimeline, QT_TRANSLATE_NOOP("Corvane", "ホーム") },
    { TextId::MentionsTimeline, QT_TRANSLATE_NOOP("Corvane", "自分宛") },
    { TextId::NoTimelineChosen,
      QT_TRANSLATE_NOOP("Corvane", "タイムラインの表示を設定してください。") },
    { TextId::EnterInteger, QT_TRANSLATE_NOOP("Corvane", "Please enter an integer.") },
    { TextId::EnterIntegerBetween,
      QT_TRANSLATE_NOOP("Corvane", "Please enter an integer between %1 and %2.") },
    { TextId::ScreenLabel, QT_TRANSLATE_NOOP("Corvane", "帯を表示する画面(&S) :  ") },
    { TextId::PrimaryScreen, QT_TRANSLATE_NOOP("Corvane", "プライマリ画面") },
    { TextId::ScreenMissing, QT_TRANSLATE_NOOP("Corvane", "%1 (未接続)") },
    { TextId::OkButton, QT_TRANSLATE_NOOP("Corvane", "OK") },
    { TextId::CancelButton, QT_TRANSLATE_NOOP("Corvane", "キャンセル") },
    { TextId::ConfigUnreadable, QT_TRANSLATE_NOOP("Corvane", "設定ファイル %1 を読めません。") },
    { TextId::ConfigBadLine,
      QT_TRANSLATE_NOOP("Corvane",
                        "設定ファイル %1 の %2 行目が「名前=値」の形ではありません。") },
    { TextId::ConfigMissingApiBase,
      QT_TRANSLATE_NOOP("Corvane", "API の URL が設定されていません。%1 の api_base か環境変数 "
                                   "CORVANE_API_BASE で指定してください。") },
    { TextId::ConfigBadApiBase,
      QT_TRANSLATE_NOOP("Corvane", "API の URL が正しくありません。http:// か https:// で始まり、"
                                   "ホスト名と必要ならポート番号だけを書いてください。") },
    { TextId::ConfigMissingConsumerKey,
      QT_TRANSLATE_NOOP("Corvane", "コンシューマーキーが設定されていません。%1 の consumer_key か"
                                   "環境変数 CORVANE_CONSUMER_KEY で指定してください。") },
    { TextId::ConfigMissingConsumerSecret,
      QT_TRANSLATE_NOOP("Corvane", "コンシューマーシークレットが設定されていません。%1 の "
                                   "consumer_secret か環境変数 CORVANE_CONSUMER_SECRET で指定して"
                                   "ください。") },
};

constexpr bool TableInOrder()
{
    for (std::size_t i = 0; i < std::size(Table); ++i) {
        if (static_cast<std::size_t>(Table[i].m_id) != i)
            return false;
    }
    return static_cast<std::size_t>(TextId::ConfigMissingConsumerSecret) + 1 == std::size(Table);
}
static_assert(TableInOrder(), "every TextId has its text, in the enumeration's order");

} // namespace

QString LoadText(TextId id)
{
    return QCoreApplication::translate("Corvane", Table[static_cast<std::size_t>(id)].m_strSource);
}
