<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Corvane</name>
    <message>
        <source>開始(&amp;S)</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>設定(&amp;C)</source>
        <translation>Settin&amp;gs</translation>
    </message>
    <message>
        <source>アカウント</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>アカウントを認証する(&amp;A)</source>
        <translation>&amp;Authorize account</translation>
    </message>
    <message>
        <source>認証されたアカウント名 : </source>
        <translation>Authorized account:</translation>
    </message>
    <message>
        <source>画面の表示(&amp;S)</source>
        <translation>&amp;Show window</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>システム</source>
        <translation>System</translation>
    </message>
    <message>
        <source>%1 Ver.%2 を起動しました。</source>
        <translation>%1 Ver.%2 has started.</translation>
    </message>
    <message>
        <source>これはサンプルツイートです。</source>
        <translation>This is a sample tweet.</translation>
    </message>
    <message>
        <source>認証に失敗しました。</source>
        <translation>Authorization failed.</translation>
    </message>
    <message>
        <source>アカウントの認証</source>
        <translation>Authorize Account</translation>
    </message>
    <message>
        <source>暗証番号の入力</source>
        <translation>Enter the PIN</translation>
    </message>
    <message>
        <source>Webブラウザが起動しますので、Corvaneのアクセスを許可してください。
許可をすると、暗証番号が表示されますので、それをここへ入力してください。</source>
        <translation>Your web browser opens: allow Corvane to access your account.
It then shows a PIN: enter it here.</translation>
    </message>
    <message>
        <source>貼り付け</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>もし、ブラウザが起動しない場合は、↓こちらのURLへアクセスしてください。</source>
        <translation>If no browser opens, visit this URL:</translation>
    </message>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>暗証番号を入力してください。</source>
        <translation>Please enter the PIN.</translation>
    </message>
    <message>
        <source>リスト取得中...</source>
        <translation>Fetching Lists...</translation>
    </message>
    <message>
        <source>リストを取得しています...</source>
        <translation>Fetching your lists...</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>表示するタイムライン(&amp;T)</source>
        <translation>&amp;Timelines to show</translation>
    </message>
    <message>
        <source>表示・デザイン(&amp;D)</source>
        <translation>&amp;Display</translation>
    </message>
    <message>
        <source>上下の位置(&amp;V) :  </source>
        <translation>&amp;Vertical position:</translation>
    </message>
    <message>
        <source>％</source>
        <translation>%</translation>
    </message>
    <message>
        <source>キーワードを含むツイートの色(&amp;C) :  </source>
        <translation>&amp;Color of tweets containing a keyword:</translation>
    </message>
    <message>
        <source>キーワード=#RRGGBB

の書式で文字の色を定義してください。

指定したキーワードが名前またはつぶやきに含まれている場合、そのつぶやき全体を指定した色で表示します。

例) @rivedidizav=#ff0000

改行すればいくつでも定義できます。</source>
        <translation>keyword=#RRGGBB

One line in this form sets a text color.

A tweet whose name or text contains the keyword is shown in that color.

Example: @rivedidizav=#ff0000

Add as many lines as you like.</translation>
    </message>
    <message>
        <source>色の挿入...</source>
        <translation>Color...</translation>
    </message>
    <message>
        <source>ホーム</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>自分宛</source>
        <translation>Mentions</translation>
    </message>
    <message>
        <source>タイムラインの表示を設定してください。</source>
        <translation>Please choose a timeline to show.</translation>
    </message>
    <message>
        <source>Please enter an integer.</source>
        <translation>Please enter an integer.</translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <translation>Please enter an integer between %1 and %2.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>設定ファイル %1 を読めません。</source>
        <translation>Cannot read the configuration file %1.</translation>
    </message>
    <message>
        <source>設定ファイル %1 の %2 行目が「名前=値」の形ではありません。</source>
        <translation>Line %2 of the configuration file %1 is not of the form name=value.</translation>
    </message>
    <message>
        <source>認証情報を保存できませんでした。次回の起動時にはもう一度認証してください。</source>
        <translation>Could not save the authorization. Please authorize again at the next start.</translation>
    </message>
    <message>
        <source>認証情報を読み出せません。</source>
        <translation>Saved authorization unreadable.</translation>
    </message>
    <message>
        <source>サーバ(&amp;R)</source>
        <translation>Se&amp;rver</translation>
    </message>
    <message>
        <source>認証中...</source>
        <translation>Authorizing...</translation>
    </message>
    <message>
        <source>アカウントを認証しています...</source>
        <translation>Authorizing the account...</translation>
    </message>
    <message>
        <source>API の URL が設定されていません。「サーバ」で設定するか、%1 の api_base か環境変数 CORVANE_API_BASE で指定してください。</source>
        <translation>The API URL is not set. Set it with Server, with api_base in %1 or with the environment variable CORVANE_API_BASE.</translation>
    </message>
    <message>
        <source>API の URL が正しくありません。http:// か https:// で始まり、ホスト名と、必要ならポート番号とパス (例: https://example.social/api) だけを書いてください。</source>
        <translation>The API URL is not valid. Write http:// or https://, the host name and, if needed, the port number and a path (for example https://example.social/api), nothing else.</translation>
    </message>
    <message>
        <source>コンシューマーキーが設定されていません。「サーバ」で設定するか、%1 の consumer_key か環境変数 CORVANE_CONSUMER_KEY で指定してください。</source>
        <translation>The consumer key is not set. Set it with Server, with consumer_key in %1 or with the environment variable CORVANE_CONSUMER_KEY.</translation>
    </message>
    <message>
        <source>コンシューマーシークレットが設定されていません。「サーバ」で設定するか、%1 の consumer_secret か環境変数 CORVANE_CONSUMER_SECRET で指定してください。</source>
        <translation>The consumer secret is not set. Set it with Server, with consumer_secret in %1 or with the environment variable CORVANE_CONSUMER_SECRET.</translation>
    </message>
    <message>
        <source>API のバージョンが正しくありません。英数字と . - _ ~ だけで書くか、空欄にしてください。</source>
        <translation>The API version is not valid. Use only letters, digits and . - _ ~, or leave it empty.</translation>
    </message>
    <message>
        <source>保存されたコンシューマーシークレットを読めません。「サーバ」でもう一度入力してください。</source>
        <translation>The saved consumer secret cannot be read. Enter it again with Server.</translation>
    </message>
    <message>
        <source>サーバの設定</source>
        <translation>Server settings</translation>
    </message>
    <message>
        <source>API の URL(&amp;U) :</source>
        <translation>API &amp;URL:</translation>
    </message>
    <message>
        <source>バージョン(&amp;V) :</source>
        <translation>&amp;Version:</translation>
    </message>
    <message>
        <source>GNU social では空欄</source>
        <translation>empty for GNU social</translation>
    </message>
    <message>
        <source>コンシューマーキー(&amp;K) :</source>
        <translation>Consumer &amp;key:</translation>
    </message>
    <message>
        <source>コンシューマーシークレット(&amp;S) :</source>
        <translation>Consumer &amp;secret:</translation>
    </message>
    <message>
        <source>API の URL、コンシューマーキー、コンシューマーシークレットを入力してください。</source>
        <translation>Enter the API URL, the consumer key and the consumer secret.</translation>
    </message>
    <message>
        <source>設定ファイル %1 に書き込めません。</source>
        <translation>Cannot write the configuration file %1.</translation>
    </message>
    <message>
        <source>%1
表示待ち %2 件</source>
        <translation>%1
%2 lines waiting</translation>
    </message>
    <message>
        <source>%1 - 表示待ち %2 件</source>
        <translation>%1 - %2 lines waiting</translation>
    </message>
    <message>
        <source>%1
表示待ち %2 件（あふれて破棄 %3 件）</source>
        <translation>%1
%2 lines waiting (%3 dropped for want of room)</translation>
    </message>
    <message>
        <source>%1 - 表示待ち %2 件（あふれて破棄 %3 件）</source>
        <translation>%1 - %2 lines waiting (%3 dropped for want of room)</translation>
    </message>
    <message>
        <source>ツイートを流す帯を常に手前の決まった位置に表示するには X11 か XWayland が必要です。Wayland だけのデスクトップでは帯を表示しません。</source>
        <translation>Showing the band of tweets on top, in its place, needs X11 or XWayland. On a desktop with Wayland alone the band is not shown.</translation>
    </message>
    <message>
        <source>帯を表示する画面(&amp;S) :  </source>
        <translation>&amp;Screen of the band:  </translation>
    </message>
    <message>
        <source>プライマリ画面</source>
        <translation>Primary screen</translation>
    </message>
    <message>
        <source>%1 (未接続)</source>
        <translation>%1 (not connected)</translation>
    </message>
    <message>
        <source>認証に失敗しました。暗証番号が正しいか確かめてください。</source>
        <translation>Authorization failed. Check that the PIN is right.</translation>
    </message>
    <message>
        <source>認証に失敗しました。サーバから応答がありません。ネットワークの接続を確かめてください。</source>
        <translation>Authorization failed: the server did not answer. Check the network connection.</translation>
    </message>
    <message>
        <source>サーバの応答: %1</source>
        <translation>The server answered: %1</translation>
    </message>
    <message>
        <source>Corvane の認証が終わりました。このウィンドウは閉じてかまいません。</source>
        <translation>Corvane is authorized. You may close this window.</translation>
    </message>
    <message>
        <source>Corvane は認証されませんでした。このウィンドウは閉じてかまいません。</source>
        <translation>Corvane was not authorized. You may close this window.</translation>
    </message>
    <message>
        <source>この応答は Corvane の認証のものではありません。</source>
        <translation>This answer does not belong to an authorization of Corvane.</translation>
    </message>
    <message>
        <source>ブラウザでCorvaneのアクセスを許可すると、この画面は自動的に閉じます。
ブラウザが別のマシンにあるときは「コードを入力」を押してください。</source>
        <translation>Allow Corvane access in the browser; this window then closes by itself.
If the browser runs on another machine, press &quot;Enter code&quot;.</translation>
    </message>
    <message>
        <source>コードを入力(&amp;E)</source>
        <translation>&amp;Enter code</translation>
    </message>
    <message>
        <source>アカウントを削除(&amp;F)</source>
        <translation>&amp;Forget account</translation>
    </message>
    <message>
        <source>アカウントを削除しましたが、サーバにはまだ認証が残っているかもしれません。サーバの設定画面で Corvane の認証を取り消してください。</source>
        <translation>The account was forgotten here, but the server may still hold its authorization. Revoke Corvane&apos;s access in the server&apos;s settings.</translation>
    </message>
    <message>
        <source>サーバのアドレスを入力してください。Mastodon API のサーバには Corvane が自分で登録します。API v1 のサーバでは、アプリケーションを登録して表示されるコンシューマーキーとシークレットを下に入力してください (GNU social では /settings/oauthapps/new で、種類は Desktop、アクセスは読み書き)。</source>
        <translation>Type the server&apos;s address. Corvane registers itself with a Mastodon-API server. For an API v1 server, register an application there and type below the consumer key and secret it shows (on GNU social at /settings/oauthapps/new, type Desktop, access read-write).</translation>
    </message>
    <message>
        <source>設定ファイル %1 の kind には twitter か mastodon を書いてください。</source>
        <translation>The kind in the configuration file %1 must be twitter or mastodon.</translation>
    </message>
    <message>
        <source>サーバのアドレス(&amp;A) :</source>
        <translation>Server &amp;address:</translation>
    </message>
    <message>
        <source>種類 :</source>
        <translation>Kind:</translation>
    </message>
    <message>
        <source>Mastodon API のサーバ</source>
        <translation>Mastodon-API server</translation>
    </message>
    <message>
        <source>API v1 (XML) のサーバ</source>
        <translation>API v1 (XML) server</translation>
    </message>
    <message>
        <source>サーバの確認</source>
        <translation>Checking the server</translation>
    </message>
    <message>
        <source>サーバに問い合わせています...</source>
        <translation>Asking the server...</translation>
    </message>
    <message>
        <source>サーバのアドレスが正しくありません。mastodon.social や https://example.social のように書いてください。</source>
        <translation>The server address is not valid. Write it like mastodon.social or https://example.social.</translation>
    </message>
    <message>
        <source>%1 に接続できません。アドレスとネットワークの接続を確かめてください。</source>
        <translation>Cannot connect to %1. Check the address and the network connection.</translation>
    </message>
    <message>
        <source>%1 が問い合わせを断りました (HTTP %2)。%3</source>
        <translation>%1 refused the request (HTTP %2). %3</translation>
    </message>
    <message>
        <source>%1 はウェブページを返しました。API のあるサーバのアドレスか確かめてください。</source>
        <translation>%1 answered with a web page. Check that this is the address of a server with an API.</translation>
    </message>
    <message>
        <source>%1 には Mastodon API も API v1 も見つかりませんでした。API v1 のサーバなら、アドレスを空にして API の URL とコンシューマーキーとシークレットを入力してください。</source>
        <translation>Neither the Mastodon API nor API v1 was found at %1. For an API v1 server, leave the address empty and type the API URL, the consumer key and the secret.</translation>
    </message>
    <message>
        <source>%1 は API v1 (XML) のサーバです。サーバにアプリケーションを登録して、コンシューマーキーとシークレットを入力してください。</source>
        <translation>%1 is an API v1 (XML) server. Register an application on the server and type its consumer key and secret.</translation>
    </message>
    <message>
        <source>%1 がアプリケーションの登録を断りました (HTTP %2)。%3</source>
        <translation>%1 refused to register the application (HTTP %2). %3</translation>
    </message>
    <message>
        <source>%1 にアプリケーションを登録できませんでした。</source>
        <translation>Could not register the application with %1.</translation>
    </message>
    <message>
        <source>閲覧注意: %1</source>
        <translation>CW: %1</translation>
    </message>
    <message>
        <source>[画像]</source>
        <translation>[image]</translation>
    </message>
    <message>
        <source>[動画]</source>
        <translation>[video]</translation>
    </message>
    <message>
        <source>[音声]</source>
        <translation>[audio]</translation>
    </message>
    <message>
        <source>[添付ファイル]</source>
        <translation>[attachment]</translation>
    </message>
    <message>
        <source>サーバがアカウントの認証を受け付けなくなったため、取得を停止しました。「アカウントを認証する」でもう一度認証 (サインイン) してください。</source>
        <translation>Polling stopped: the server no longer accepts the account&apos;s authorization. Authorize the account (sign in) again with “Authorize account”.</translation>
    </message>
    <message>
        <source>Bluesky のアカウントでサインインする(&amp;B)</source>
        <translation>Sign in with a &amp;Bluesky account</translation>
    </message>
    <message>
        <source>ハンドル(&amp;H) :</source>
        <translation>&amp;Handle:</translation>
    </message>
    <message>
        <source>アプリパスワード(&amp;P) :</source>
        <translation>App &amp;password:</translation>
    </message>
    <message>
        <source>アプリパスワードは Bluesky の「設定 → プライバシーとセキュリティ → アプリパスワード」で作ります。</source>
        <translation>Make an app password in Bluesky under Settings → Privacy and security → App passwords.</translation>
    </message>
    <message>
        <source>エントリウェイ(&amp;E) :</source>
        <translation>&amp;Entryway:</translation>
    </message>
    <message>
        <source>Bluesky (AT Protocol) のアカウント</source>
        <translation>Bluesky (AT Protocol) account</translation>
    </message>
    <message>
        <source>ハンドルを入力してください (例: alice.bsky.social)。</source>
        <translation>Type the account&apos;s handle (such as alice.bsky.social).</translation>
    </message>
    <message>
        <source>%2 はハンドル %1 を知りません。ハンドルを確かめてください。%3</source>
        <translation>%2 does not know the handle %1. Check the handle. %3</translation>
    </message>
    <message>
        <source>%1 の DID ドキュメント (%2) を読めないか、PDS が書かれていません。</source>
        <translation>The DID document of %1 (%2) cannot be read or names no PDS.</translation>
    </message>
    <message>
        <source>%2 の DID ドキュメントにハンドル %1 が書かれていません。このハンドルはそのアカウントのものではありません。</source>
        <translation>The DID document of %2 does not name the handle %1: the handle does not belong to that account.</translation>
    </message>
    <message>
        <source>ハンドルかアプリパスワードが違います。%1</source>
        <translation>The handle or the app password is wrong. %1</translation>
    </message>
    <message>
        <source>このアカウントはメールで届くコードを求めています。アカウントのパスワードではなくアプリパスワードを入力してください。%1</source>
        <translation>The account asks for a code sent by mail: type an app password, not the account&apos;s password. %1</translation>
    </message>
    <message>
        <source>%1 が開いたセッションは %2 のアカウントのものではありません。</source>
        <translation>The session %1 opened is not the account of %2.</translation>
    </message>
    <message>
        <source>帯の文字(&amp;F) :  </source>
        <translation>Band &amp;font:</translation>
    </message>
    <message>
        <source>大きさ(&amp;Z) :  </source>
        <translation>Si&amp;ze:</translation>
    </message>
    <message>
        <source>縁取り(&amp;O) :  </source>
        <translation>&amp;Outline:</translation>
    </message>
    <message>
        <source>ピクセル</source>
        <translation>px</translation>
    </message>
    <message>
        <source>流れる速さ(&amp;P) :  </source>
        <translation>S&amp;peed:</translation>
    </message>
    <message>
        <source>1倍で1コマに3ピクセル流れます。帯に見えている行より多くの行が待っているあいだは、待つ行が増えるほど速く、最大で選んだ速さの2倍で流れます。</source>
        <translation>At 1× the band moves 3 pixels a frame. While more lines wait than the band shows, it runs faster the more wait, up to twice the chosen speed.</translation>
    </message>
    <message>
        <source>ミュート</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>表示しない投稿(&amp;M) :  </source>
        <translation>&amp;Mute posts with:</translation>
    </message>
    <message>
        <source>1行に1つ、語、@アカウント、/正規表現/ のいずれかを書いてください。名前か本文に当てはまる投稿は表示しません(大文字と小文字は区別しません)。</source>
        <translation>One per line: a word, @account or /regular expression/. Posts whose name or text it matches are not shown (upper and lower case alike).</translation>
    </message>
    <message>
        <source>%1行目は使われません: %2</source>
        <translation>Line %1 is not used: %2</translation>
    </message>
    <message>
        <source>式が%1文字を超えています</source>
        <translation>the expression is longer than %1 characters</translation>
    </message>
    <message>
        <source>履歴(&amp;E)...</source>
        <translation>R&amp;ecent...</translation>
    </message>
    <message>
        <source>最近の投稿</source>
        <translation>Recent posts</translation>
    </message>
    <message>
        <source>絞り込み(&amp;F) :  </source>
        <translation>&amp;Filter:</translation>
    </message>
    <message>
        <source>名前と本文の絞り込み</source>
        <translation>Filter by name and text</translation>
    </message>
    <message>
        <source>最近の投稿の一覧</source>
        <translation>Recent posts, newest first</translation>
    </message>
    <message>
        <source>ブラウザで開く(&amp;O)</source>
        <translation>&amp;Open in browser</translation>
    </message>
    <message>
        <source>本文をコピー(&amp;C)</source>
        <translation>&amp;Copy text</translation>
    </message>
    <message>
        <source>時刻</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>タイムライン</source>
        <translation>Timeline</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>本文</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>%1 に取得しました</source>
        <translation>Polled at %1</translation>
    </message>
    <message>
        <source>取得できません: ネットワーク (応答なし)</source>
        <translation>Poll failed: network (no answer)</translation>
    </message>
    <message>
        <source>取得できません: サーバーのエラー</source>
        <translation>Poll failed: server error</translation>
    </message>
    <message>
        <source>取得できません: トークンが拒否されました</source>
        <translation>Poll failed: token refused</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1、最後の成功 %2</source>
        <translation>%1; last success %2</translation>
    </message>
    <message>
        <source>帯を止める(&amp;P)</source>
        <translation>&amp;Pause band</translation>
    </message>
    <message>
        <source>帯を隠す(&amp;H)</source>
        <translation>&amp;Hide band</translation>
    </message>
    <message>
        <source>帯は止まっています</source>
        <translation>Band paused</translation>
    </message>
    <message>
        <source>帯は隠れています</source>
        <translation>Band hidden</translation>
    </message>
    <message>
        <source>止めるキー(&amp;K) :  </source>
        <translation>Pause &amp;key:</translation>
    </message>
    <message>
        <source>隠すキー(&amp;Y) :  </source>
        <translation>Hide ke&amp;y:</translation>
    </message>
    <message>
        <source>どこからでも効くキーは X11 のデスクトップでだけ使えます。</source>
        <translation>Keys that work from anywhere are available on an X11 desktop only.</translation>
    </message>
    <message>
        <source>キー %1 はほかのプログラムが使っているため使えません。設定で別のキーを選んでください。</source>
        <translation>The key %1 is held by another program, so Corvane cannot use it. Choose another key in the settings.</translation>
    </message>
    <message>
        <source>ログインしたら起動する(&amp;W)</source>
        <translation>Start &amp;with the desktop</translation>
    </message>
    <message>
        <source>自動起動のファイル %1 を変更できませんでした。</source>
        <translation>The autostart file %1 could not be changed.</translation>
    </message>
</context>
</TS>
