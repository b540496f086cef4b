# SPDX-License-Identifier: MIT
"""The demo account, its followed users and lists, and the statuses every flavour starts with."""

DEMO_CONSUMER_KEY = "Xq7RcvN2dLpT9aWm4KbE3s"
DEMO_CONSUMER_SECRET = "h5JfQ8nZr2VtYc7LwP3xKd9GbM6sAe4UoN1iRy0T"

ACCOUNT = {"id": "95310001", "screen_name": "corvane_demo", "name": "Corvane デモ",
           "location": "Tokyo", "description": "デモ用のアカウントです。"}

DEMO_ACCESS_TOKEN = ACCOUNT["id"] + "-DemoAccessToken4Corvane0Sim1"
DEMO_ACCESS_SECRET = "DemoAccessSecret7kQ2mW9xR4tY6uI8oP1aS3dF"

# id, screen_name, name, location, description
USERS = [
    ("95310101", "hanako_y", "山田花子", "東京", "カフェ巡りが好きです"),
    ("95310102", "taro_s", "鈴木太郎", "大阪", "エンジニア / engineer"),
    ("95310103", "sakura_dev", "さくら", "京都", "C++ と Qt"),
    ("95310104", "kenji_t", "Kenji Tanaka", "Sapporo", "Photos & coffee"),
    ("95310105", "emily_r", "Emily Rose", "London", "Reading, running, ramen"),
    ("95310106", "news_jp", "ニュース速報", "日本", "最新ニュースをお届けします"),
    ("95310107", "tech_daily", "Tech Daily", "San Francisco", "Daily <tech> news"),
    ("95310108", "yuki_m", "雪", "新潟", "雪国から"),
    ("95310109", "marco_p", "Marco Polo", "Venezia", "Viaggiatore"),
    ("95310110", "aoi_h", "葵", "名古屋", "イラスト描いてます"),
    ("95310111", "weather_tk", "東京の天気", "東京", "東京の天気を毎時お知らせ"),
    ("95310112", "lin_c", "Lin Chen", "Taipei", "Open source & tea"),
]

# id, slug, name, mode, description, member screen names
LISTS = [
    ("40100001", "friends", "友達", "public", "仲の良い人たち",
     ["hanako_y", "taro_s", "yuki_m", "aoi_h"]),
    ("40100002", "tech", "Tech", "public", "C++, Qt and friends",
     ["sakura_dev", "tech_daily", "lin_c", "kenji_t"]),
    ("40100003", "news", "News & 天気", "private", "ニュースと天気",
     ["news_jp", "weather_tk", "tech_daily"]),
]

# (screen name, text, raw) - raw texts go into the document as they stand.
DEMO_STATUSES = [
    ("hanako_y", "おはようございます！今日もいい天気ですね。", False),
    ("taro_s", "Good morning, everyone.", False),
    ("sakura_dev", "std::vector<int> と QList<int> の違いを調べています", False),
    ("kenji_t", "New photos from Hokkaido:\nsnow, snow and more snow.", False),
    ("emily_r", "Tea & biscuits > coffee & cake? Discuss.", False),
    ("news_jp", "【速報】東京で初雪を観測しました", False),
    ("tech_daily", "Qt 6 released: \"the best Qt yet\" say developers", False),
    ("yuki_m", "雪が&#12354;&#12427;&#12383;&#12363;&#12356;", True),
    ("marco_p", "Ciao! Caf&#233; &#x2615; at the piazza", True),
    ("aoi_h", "新しいイラストを描きました &#128512; ぜひ見てください", True),
    ("weather_tk", "東京 晴れ 最高気温 12℃ / 最低気温 3℃", False),
    ("lin_c", "Released v2.0 of my XML parser: now handles <![CDATA[ properly", False),
    ("hanako_y", "@corvane_demo こんにちは！元気ですか？", False),
    ("sakura_dev", "コンパイル中…\r\nまだ終わらない", False),
    ("emily_r", "Learning Japanese: 日本語は難しいけど楽しい", False),
    ("news_jp", "株価 日経平均 &amp;lt;速報値&amp;gt; 1万円台を回復", True),
    ("taro_s", "@corvane_demo thanks for the tip about a<b && c>d", False),
    ("kenji_t", "Keyword test: Qt and C++ on the same line", False),
    ("tech_daily", "Ten tips for faster builds (#3 will surprise you)", False),
    ("yuki_m", "今日の晩ごはんはカレーです。", False),
    ("aoi_h", "@corvane_demo いつもありがとうございます &#9733;", True),
    ("weather_tk", "明日の東京 くもり時々雨 &#x2602;", True),
    ("lin_c", "Tea time 🍵 and a long line of code", False),
    ("sakura_dev", "ビルドの出力先は C:\\new\\bin です", False),
    (None, "Corvane のテストをしています。", False),
]

DEMO_POOL = [
    "新着ツイートのテストです",
    "Another day, another status.",
    "コーヒーを飲みながらコードを書いています",
    "Qt のシグナルとスロット、便利ですね",
    "Line one\nline two",
    "Escapes: <b>bold</b> & \"quoted\"",
    "今日は 雪 が降っています",
    "C++20 modules when?",
]

# The demo account's login on the authorization page of the JSON flavour.
DEMO_PASSWORD = "demo-password-4-corvane"
