// SPDX-License-Identifier: MIT
#include "platform/Texts.h"

#include <QCoreApplication>

#include <array>
#include <cstddef>

namespace {

// Gives the program its user-visible texts by index: a row pairs an id with the source text, a
// compile-time check proves that the row at position i carries the id whose value is i, and
// LoadText then goes straight to that row and asks Qt for the translation. QT_TRANSLATE_NOOP
// leaves the literal as it is and only marks it for Qt's extraction tool, so no translation
// happens while the table is built. The rows are constants holding pointers to string literals, so
// they need no set-up, are never null and stay valid for the whole run.
struct CText
{
    // Read only by the order check: LoadText finds a row by its position and never compares this
    // field. It repeats what the position already says, and that repetition is what lets the
    // compiler notice a row put in the wrong place. The source text beside it is more than a
    // default wording, because it is also the key Qt looks a translation up by. Changing even one
    // character of it, a placeholder or an ampersand included, separates the row from translations
    // stored under the old text.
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
    { TextId::ServerButton, QT_TRANSLATE_NOOP("Corvane", "サーバ(&R)") },
    { TextId::TrayShow, QT_TRANSLATE_NOOP("Corvane", "画面の表示(&S)") },
    { TextId::TrayExit, QT_TRANSLATE_NOOP("Corvane", "終了(&X)") },
    { TextId::BacklogToolTip, QT_TRANSLATE_NOOP("Corvane", "%1\n表示待ち %2 件") },
    { TextId::BacklogTitle, QT_TRANSLATE_NOOP("Corvane", "%1 - 表示待ち %2 件") },
    { TextId::BacklogDroppedToolTip,
      QT_TRANSLATE_NOOP("Corvane", "%1\n表示待ち %2 件（あふれて破棄 %3 件）") },
    { TextId::BacklogDroppedTitle,
      QT_TRANSLATE_NOOP("Corvane", "%1 - 表示待ち %2 件（あふれて破棄 %3 件）") },
    { TextId::SystemName, QT_TRANSLATE_NOOP("Corvane", "システム") },
    { TextId::StartedTweet, QT_TRANSLATE_NOOP("Corvane", "%1 Ver.%2 を起動しました。") },
    { TextId::SampleTweet, QT_TRANSLATE_NOOP("Corvane", "これはサンプルツイートです。") },
    { TextId::BandNeedsX11,
      QT_TRANSLATE_NOOP("Corvane", "ツイートを流す帯を常に手前の決まった位置に表示するには X11 か "
                                   "XWayland が必要です。Wayland だけのデスクトップでは帯を表示"
                                   "しません。") },
    { TextId::AuthorizationFailed, QT_TRANSLATE_NOOP("Corvane", "認証に失敗しました。") },
    { TextId::PinRefused,
      QT_TRANSLATE_NOOP("Corvane", "認証に失敗しました。暗証番号が正しいか確かめてください。") },
    { TextId::AuthorizationNoAnswer,
      QT_TRANSLATE_NOOP("Corvane", "認証に失敗しました。サーバから応答がありません。"
                                   "ネットワークの接続を確かめてください。") },
    // The server's own words, shortened to one line.
    { TextId::ServerAnswered, QT_TRANSLATE_NOOP("Corvane", "サーバの応答: %1") },
    { TextId::TokenNotStored,
      QT_TRANSLATE_NOOP("Corvane", "認証情報を保存できませんでした。次回の起動時にはもう一度"
                                   "認証してください。") },
    // Shown in the account name field, which it must fit.
    { TextId::StoredTokenUnreadable, QT_TRANSLATE_NOOP("Corvane", "認証情報を読み出せません。") },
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
    { TextId::AuthorizationWaitTitle, QT_TRANSLATE_NOOP("Corvane", "認証中...") },
    { TextId::AuthorizationWaitText,
      QT_TRANSLATE_NOOP("Corvane", "アカウントを認証しています...") },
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
      QT_TRANSLATE_NOOP("Corvane", "API の URL が設定されていません。「サーバ」で設定するか、%1 の "
                                   "api_base か環境変数 CORVANE_API_BASE で指定してください。") },
    { TextId::ConfigBadApiBase,
      QT_TRANSLATE_NOOP("Corvane", "API の URL が正しくありません。http:// か https:// で始まり、"
                                   "ホスト名と、必要ならポート番号とパス (例: "
                                   "https://example.social/api) だけを書いてください。") },
    { TextId::ConfigMissingConsumerKey,
      QT_TRANSLATE_NOOP("Corvane", "コンシューマーキーが設定されていません。「サーバ」で設定するか、"
                                   "%1 の consumer_key か環境変数 CORVANE_CONSUMER_KEY で指定して"
                                   "ください。") },
    { TextId::ConfigMissingConsumerSecret,
      QT_TRANSLATE_NOOP("Corvane", "コンシューマーシークレットが設定されていません。「サーバ」で"
                                   "設定するか、%1 の consumer_secret か環境変数 "
                                   "CORVANE_CONSUMER_SECRET で指定してください。") },
    { TextId::ConfigBadApiVersion,
      QT_TRANSLATE_NOOP("Corvane", "API のバージョンが正しくありません。英数字と . - _ ~ だけで"
                                   "書くか、空欄にしてください。") },
    { TextId::ConfigSealedSecretUnreadable,
      QT_TRANSLATE_NOOP("Corvane", "保存されたコンシューマーシークレットを読めません。「サーバ」で"
                                   "もう一度入力してください。") },
    { TextId::ServerTitle, QT_TRANSLATE_NOOP("Corvane", "サーバの設定") },
    { TextId::ServerHelp,
      QT_TRANSLATE_NOOP("Corvane", "サーバのアドレスを入力してください。Mastodon API のサーバには Corvane "
                                   "が自分で登録します。API v1 のサーバでは、アプリケーションを登録"
                                   "して表示されるコンシューマーキーとシークレットを下に入力して"
                                   "ください (GNU social では /settings/oauthapps/new で、種類は "
                                   "Desktop、アクセスは読み書き)。") },
    { TextId::ServerUrlLabel, QT_TRANSLATE_NOOP("Corvane", "API の URL(&U) :") },
    { TextId::ApiVersionLabel, QT_TRANSLATE_NOOP("Corvane", "バージョン(&V) :") },
    { TextId::ApiVersionHelp, QT_TRANSLATE_NOOP("Corvane", "GNU social では空欄") },
    { TextId::ConsumerKeyLabel, QT_TRANSLATE_NOOP("Corvane", "コンシューマーキー(&K) :") },
    { TextId::ConsumerSecretLabel,
      QT_TRANSLATE_NOOP("Corvane", "コンシューマーシークレット(&S) :") },
    { TextId::ServerFieldsMissing,
      QT_TRANSLATE_NOOP("Corvane", "API の URL、コンシューマーキー、コンシューマーシークレットを"
                                   "入力してください。") },
    { TextId::ConfigWriteFailed, QT_TRANSLATE_NOOP("Corvane", "設定ファイル %1 に書き込めません。") },
    // Pages the browser shows when it brings the authorization back to the program.
    { TextId::RedirectDonePage,
      QT_TRANSLATE_NOOP("Corvane", "Corvane の認証が終わりました。このウィンドウは閉じてかまいません。") },
    { TextId::RedirectDeniedPage,
      QT_TRANSLATE_NOOP("Corvane", "Corvane は認証されませんでした。このウィンドウは閉じてかまいません。") },
    { TextId::RedirectRefusedPage,
      QT_TRANSLATE_NOOP("Corvane", "この応答は Corvane の認証のものではありません。") },
    { TextId::PinRedirectInstructions,
      QT_TRANSLATE_NOOP("Corvane",
                        "ブラウザでCorvaneのアクセスを許可すると、この画面は自動的に閉じます。\n"
                        "ブラウザが別のマシンにあるときは「コードを入力」を押してください。") },
    { TextId::TypeCodeButton, QT_TRANSLATE_NOOP("Corvane", "コードを入力(&E)") },
    { TextId::ForgetButton, QT_TRANSLATE_NOOP("Corvane", "アカウントを削除(&F)") },
    { TextId::RevocationFailed,
      QT_TRANSLATE_NOOP("Corvane", "アカウントを削除しましたが、サーバにはまだ認証が残っているかも"
                                   "しれません。サーバの設定画面で Corvane の認証を取り消して"
                                   "ください。") },
    { TextId::ConfigBadKind,
      QT_TRANSLATE_NOOP("Corvane", "設定ファイル %1 の kind には twitter か mastodon を書いて"
                                   "ください。") },
    { TextId::ServerAddressLabel, QT_TRANSLATE_NOOP("Corvane", "サーバのアドレス(&A) :") },
    { TextId::ServerKindLabel, QT_TRANSLATE_NOOP("Corvane", "種類 :") },
    { TextId::KindMastodonName, QT_TRANSLATE_NOOP("Corvane", "Mastodon API のサーバ") },
    { TextId::KindApiV1Name, QT_TRANSLATE_NOOP("Corvane", "API v1 (XML) のサーバ") },
    { TextId::ServerWaitTitle, QT_TRANSLATE_NOOP("Corvane", "サーバの確認") },
    { TextId::ServerWaitText, QT_TRANSLATE_NOOP("Corvane", "サーバに問い合わせています...") },
    { TextId::ServerBadAddress,
      QT_TRANSLATE_NOOP("Corvane", "サーバのアドレスが正しくありません。mastodon.social や "
                                   "https://example.social のように書いてください。") },
    { TextId::ServerUnreachable,
      QT_TRANSLATE_NOOP("Corvane", "%1 に接続できません。アドレスとネットワークの接続を確かめて"
                                   "ください。") },
    { TextId::ServerRefused,
      QT_TRANSLATE_NOOP("Corvane", "%1 が問い合わせを断りました (HTTP %2)。%3") },
    { TextId::ServerHtmlPage,
      QT_TRANSLATE_NOOP("Corvane", "%1 はウェブページを返しました。API のあるサーバのアドレスか"
                                   "確かめてください。") },
    { TextId::ServerNotFound,
      QT_TRANSLATE_NOOP("Corvane", "%1 には Mastodon API も API v1 も見つかりませんでした。API v1 "
                                   "のサーバなら、アドレスを空にして API の URL とコンシューマー"
                                   "キーとシークレットを入力してください。") },
    { TextId::ServerNeedsConsumer,
      QT_TRANSLATE_NOOP("Corvane", "%1 は API v1 (XML) のサーバです。サーバにアプリケーションを"
                                   "登録して、コンシューマーキーとシークレットを入力してください。") },
    { TextId::RegistrationRefused,
      QT_TRANSLATE_NOOP("Corvane", "%1 がアプリケーションの登録を断りました (HTTP %2)。%3") },
    { TextId::RegistrationFailed,
      QT_TRANSLATE_NOOP("Corvane", "%1 にアプリケーションを登録できませんでした。") },
    { TextId::ContentWarning, QT_TRANSLATE_NOOP("Corvane", "閲覧注意: %1") },
    { TextId::ImagePlaceholder, QT_TRANSLATE_NOOP("Corvane", "[画像]") },
    { TextId::VideoPlaceholder, QT_TRANSLATE_NOOP("Corvane", "[動画]") },
    { TextId::AudioPlaceholder, QT_TRANSLATE_NOOP("Corvane", "[音声]") },
    { TextId::AttachmentPlaceholder, QT_TRANSLATE_NOOP("Corvane", "[添付ファイル]") },
    { TextId::AccountRefused,
      QT_TRANSLATE_NOOP("Corvane", "サーバがアカウントの認証を受け付けなくなったため、取得を停止しま"
                                   "した。「アカウントを認証する」でもう一度認証 (サインイン) してください。") },
    { TextId::BlueskyCheck, QT_TRANSLATE_NOOP("Corvane", "Bluesky のアカウントでサインインする(&B)") },
    { TextId::HandleLabel, QT_TRANSLATE_NOOP("Corvane", "ハンドル(&H) :") },
    { TextId::AppPasswordLabel, QT_TRANSLATE_NOOP("Corvane", "アプリパスワード(&P) :") },
    { TextId::AppPasswordHelp, QT_TRANSLATE_NOOP("Corvane", "アプリパスワードは Bluesky の「設定 → プライバシーとセキュリティ → アプリパスワード」で作ります。") },
    { TextId::EntrywayLabel, QT_TRANSLATE_NOOP("Corvane", "エントリウェイ(&E) :") },
    { TextId::KindBlueskyName, QT_TRANSLATE_NOOP("Corvane", "Bluesky (AT Protocol) のアカウント") },
    { TextId::SignInNoHandle, QT_TRANSLATE_NOOP("Corvane", "ハンドルを入力してください (例: alice.bsky.social)。") },
    { TextId::SignInHandleNotFound, QT_TRANSLATE_NOOP("Corvane", "%2 はハンドル %1 を知りません。ハンドルを確かめてください。%3") },
    { TextId::SignInBadDidDocument, QT_TRANSLATE_NOOP("Corvane", "%1 の DID ドキュメント (%2) を読めないか、PDS が書かれていません。") },
    { TextId::SignInHandleNotInDocument, QT_TRANSLATE_NOOP("Corvane", "%2 の DID ドキュメントにハンドル %1 が書かれていません。このハンドルはそのアカウントのものではありません。") },
    { TextId::SignInWrongPassword, QT_TRANSLATE_NOOP("Corvane", "ハンドルかアプリパスワードが違います。%1") },
    { TextId::SignInNeedsAppPassword, QT_TRANSLATE_NOOP("Corvane", "このアカウントはメールで届くコードを求めています。アカウントのパスワードではなくアプリパスワードを入力してください。%1") },
    { TextId::SignInOtherAccount, QT_TRANSLATE_NOOP("Corvane", "%1 が開いたセッションは %2 のアカウントのものではありません。") },
    { TextId::FontLabel, QT_TRANSLATE_NOOP("Corvane", "帯の文字(&F) :  ") },
    { TextId::FontSizeLabel, QT_TRANSLATE_NOOP("Corvane", "大きさ(&Z) :  ") },
    { TextId::OutlineLabel, QT_TRANSLATE_NOOP("Corvane", "縁取り(&O) :  ") },
    { TextId::PixelsLabel, QT_TRANSLATE_NOOP("Corvane", "ピクセル") },
    { TextId::SpeedLabel, QT_TRANSLATE_NOOP("Corvane", "流れる速さ(&P) :  ") },
    { TextId::SpeedTip,
      QT_TRANSLATE_NOOP("Corvane", "1倍で1コマに3ピクセル流れます。帯に見えている行より多くの行が"
                                   "待っているあいだは、待つ行が増えるほど速く、最大で選んだ速さ"
                                   "の2倍で流れます。") },
    { TextId::MuteGroup, QT_TRANSLATE_NOOP("Corvane", "ミュート") },
    { TextId::MuteRulesLabel, QT_TRANSLATE_NOOP("Corvane", "表示しない投稿(&M) :  ") },
    { TextId::MuteRulesHelp,
      QT_TRANSLATE_NOOP("Corvane", "1行に1つ、語、@アカウント、/正規表現/ のいずれかを書いて"
                                   "ください。名前か本文に当てはまる投稿は表示しません"
                                   "(大文字と小文字は区別しません)。") },
    { TextId::MuteRuleProblem, QT_TRANSLATE_NOOP("Corvane", "%1行目は使われません: %2") },
    { TextId::MuteRuleTooLong, QT_TRANSLATE_NOOP("Corvane", "式が%1文字を超えています") },
    { TextId::RecentPostsButton, QT_TRANSLATE_NOOP("Corvane", "履歴(&E)...") },
    { TextId::RecentPosts, QT_TRANSLATE_NOOP("Corvane", "最近の投稿") },
    { TextId::RecentFilterLabel, QT_TRANSLATE_NOOP("Corvane", "絞り込み(&F) :  ") },
    { TextId::RecentFilterName, QT_TRANSLATE_NOOP("Corvane", "名前と本文の絞り込み") },
    { TextId::RecentListName, QT_TRANSLATE_NOOP("Corvane", "最近の投稿の一覧") },
    { TextId::RecentOpenButton, QT_TRANSLATE_NOOP("Corvane", "ブラウザで開く(&O)") },
    { TextId::RecentCopyButton, QT_TRANSLATE_NOOP("Corvane", "本文をコピー(&C)") },
    { TextId::RecentTimeColumn, QT_TRANSLATE_NOOP("Corvane", "時刻") },
    { TextId::RecentTimelineColumn, QT_TRANSLATE_NOOP("Corvane", "タイムライン") },
    { TextId::RecentNameColumn, QT_TRANSLATE_NOOP("Corvane", "名前") },
    { TextId::RecentTextColumn, QT_TRANSLATE_NOOP("Corvane", "本文") },
    { TextId::PollSucceeded, QT_TRANSLATE_NOOP("Corvane", "%1 に取得しました") },
    { TextId::PollFailedNetwork,
      QT_TRANSLATE_NOOP("Corvane", "取得できません: ネットワーク (応答なし)") },
    { TextId::PollFailedServer, QT_TRANSLATE_NOOP("Corvane", "取得できません: サーバーのエラー") },
    { TextId::PollFailedToken,
      QT_TRANSLATE_NOOP("Corvane", "取得できません: トークンが拒否されました") },
    { TextId::PollFailureDetail, QT_TRANSLATE_NOOP("Corvane", "%1 (%2)") },
    { TextId::PollLastSuccess, QT_TRANSLATE_NOOP("Corvane", "%1、最後の成功 %2") },
    { TextId::PauseBandButton, QT_TRANSLATE_NOOP("Corvane", "帯を止める(&P)") },
    { TextId::HideBandButton, QT_TRANSLATE_NOOP("Corvane", "帯を隠す(&H)") },
    { TextId::BandPausedTip, QT_TRANSLATE_NOOP("Corvane", "帯は止まっています") },
    { TextId::BandHiddenTip, QT_TRANSLATE_NOOP("Corvane", "帯は隠れています") },
    { TextId::PauseKeyLabel, QT_TRANSLATE_NOOP("Corvane", "止めるキー(&K) :  ") },
    { TextId::HideKeyLabel, QT_TRANSLATE_NOOP("Corvane", "隠すキー(&Y) :  ") },
    { TextId::GlobalKeysUnavailable,
      QT_TRANSLATE_NOOP("Corvane", "どこからでも効くキーは X11 のデスクトップでだけ使えます。") },
    { TextId::GlobalKeyTaken,
      QT_TRANSLATE_NOOP("Corvane", "キー %1 はほかのプログラムが使っているため使えません。"
                                   "設定で別のキーを選んでください。") },
    { TextId::AutostartCheck, QT_TRANSLATE_NOOP("Corvane", "ログインしたら起動する(&W)") },
    { TextId::AutostartNotWritten,
      QT_TRANSLATE_NOOP("Corvane", "自動起動のファイル %1 を変更できませんでした。") },
};

// Proves in two steps that a TextId can be used directly as an index into Table: first each row
// sits at the position its id names, then the number of rows equals TextId::Count. Neither step is
// enough alone. Two swapped rows leave the count right, and a row missing at the very end leaves
// the remaining positions right. Being constexpr, it can run inside the compiler, over a table
// that is constexpr too, and costs nothing when the program starts.
constexpr bool TableInOrder()
{
    // Stops at the first row out of place. Suppose the StopButton row were removed: row 0 still
    // holds StartButton with value 0, but row 1 now holds SettingButton with value 2, so the check
    // fails at i = 1. A row entered twice fails in the same way, since its second copy stands one
    // position later than its value. The bound comes from the table itself, so a table that is too
    // short is never read past its end, and its shortness is left for the count after the loop to
    // find.
    for (std::size_t i = 0; i < std::size(Table); ++i) {
        // The cast turns the id into the same unsigned type as the index, the conversion LoadText
        // makes as well, so what is checked here is exactly the position that will be read there.
        // Row 0 must therefore have an id of value 0, row 1 an id of value 1, and so on without
        // gaps.
        if (static_cast<std::size_t>(Table[i].m_id) != i)
            return false;
    }
    // Catches what the loop cannot see, an id added at the end without a text. With ten ids and
    // nine rows, the nine rows would all match their positions, yet Count would be 10 against a
    // size of 9, and the tenth id would index past the table. The comparison also fails for a
    // surplus row: one carrying Count itself would pass the loop, but the size would then be one
    // more than Count. For this to work Count has to stay the last enumerator, after every id that
    // has a text.
    return static_cast<std::size_t>(TextId::Count) == std::size(Table);
}
// Has to stand after the table and the function, since the compiler needs both definitions to work
// out the result. A new text therefore takes two edits that belong together, an enumerator before
// Count and a row at the same position here. With only one of them done, or with the two at
// different positions, the build stops with this message, and no program is made that shows one
// text in place of another.
static_assert(TableInOrder(), "every TextId has its text, in the enumeration's order");

} // namespace

// Looks the translation up anew on each call and keeps nothing, so the answer depends on the
// translators installed at that moment. A text fetched before a translator is installed stays in
// the source language until the caller fetches it again. id must be one of the ids that has a row;
// TextId::Count is only the number of rows and is not a valid argument. Placeholders such as %1
// come back unfilled, and the caller puts the values in, which lets a translation place them in a
// different order.
QString LoadText(TextId id)
{
    // Without a matching translation Qt returns the source text itself, so the result is still
    // readable: Japanese for StartButton, for example, and English for EnterInteger, whose source
    // is written in English. The context "Corvane" must be the same as in the table's
    // QT_TRANSLATE_NOOP marks, because translations are filed under context and source text
    // together, and with another name here none of them would be found. The marks are needed
    // because the extraction tool reads literals in the source code and could not learn the texts
    // from this call, which passes only a pointer.
    return QCoreApplication::translate("Corvane", Table[static_cast<std::size_t>(id)].m_strSource);
}
