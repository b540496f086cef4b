// SPDX-License-Identifier: MIT
#include "app/Controller.h"
#include "display/BandThread.h"
#include "display/SpriteBuilder.h"
#include "display/Tweets.h"
#include "ScopedConfigHome.h"
#include "settings/Settings.h"
#include "ui/MessageDlg.h"
#include "X11Tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void Pump(int ms)
{
    WaitUntil([] { return false; }, ms);
}

// What the X server says about a window, read the way any other client would.
struct CWindowInfo
{
    bool exists = false;
    QRect geometry;
    bool overrideRedirect = false;
};

CWindowInfo QueryWindow(WId window)
{
    bool ok = false;
    const QString text = RunTool("xwininfo", { "-id", QString::number(window) }, &ok);
    CWindowInfo info;
    if (!ok)
        return info;
    auto number = [&](const char *label) {
        const QRegularExpression pattern(QString(label) + ":\\s*(-?\\d+)");
        return pattern.match(text).captured(1).toInt();
    };
    info.exists = true;
    info.geometry = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                          number("Width"), number("Height"));
    info.overrideRedirect = text.contains("Override Redirect State: yes");
    return info;
}

QString ScreenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + "/x11-screenshots";
    QDir().mkpath(folder);
    return folder;
}

// The whole screen as composited, also saved for a person to look at.
QImage Screenshot(const QString &name)
{
    const QString path = ScreenshotFolder() + "/" + name + ".png";
    bool ok = false;
    RunTool("import", { "-window", "root", "png:" + path }, &ok);
    EXPECT_TRUE(ok) << "import failed for " << name.toStdString();
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

std::unique_ptr<CTweet> MakeTweet(const QString &name, const QString &text, bool system)
{
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = name;
    tweet->m_strText = text;
    tweet->m_bSystem = system;
    return tweet;
}

// An ordinary managed window that remembers where it was clicked.
class CClickTarget : public QWidget
{
public:
    CClickTarget() : QWidget(nullptr, Qt::FramelessWindowHint) { }

    QPoint m_ptClick { -1, -1 };

protected:
    void mousePressEvent(QMouseEvent *event) override { m_ptClick = event->globalPosition().toPoint(); }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 255)); }
};

class MessageDlgX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
        CTweets::GetInstance().Clear();
        workArea = QGuiApplication::primaryScreen()->availableGeometry();
        bandThread = std::make_unique<CBandThread>();
        dlg = std::make_unique<CMessageDlg>(*bandThread);
        ASSERT_TRUE(dlg->Create());
        bandThread->Start();
        window = dlg->winId();
        ASSERT_TRUE(WaitUntil([&] { return QueryWindow(window).exists; }, 5000));
    }

    void TearDown() override
    {
        dlg.reset();
        bandThread.reset();
        CTweets::GetInstance().Clear();
    }

    // A blue managed window opened after the band, so the band has to stay above it.
    std::unique_ptr<CClickTarget> ShowBackdrop(const QRect &geometry)
    {
        auto backdrop = std::make_unique<CClickTarget>();
        backdrop->setGeometry(geometry);
        backdrop->show();
        EXPECT_TRUE(WaitUntil([&] { return QueryWindow(backdrop->winId()).exists; }, 5000));
        backdrop->activateWindow();
        Pump(300);
        return backdrop;
    }

    // Waits until the server has the band at the given top edge.
    bool WaitForTop(int top)
    {
        return WaitUntil([&] { return QueryWindow(window).geometry.top() == top; }, 5000);
    }

    QRect workArea;
    std::unique_ptr<CBandThread> bandThread;
    std::unique_ptr<CMessageDlg> dlg;
    WId window = 0;
};

TEST_F(MessageDlgX11Test, SpansWorkAreaAtBandHeightAndMovesFlushToEitherEdge)
{
    const int height = dlg->GetBandHeight();
    const CWindowInfo centred = QueryWindow(window);
    EXPECT_EQ(centred.geometry.left(), workArea.left());
    EXPECT_EQ(centred.geometry.width(), workArea.width());
    EXPECT_EQ(centred.geometry.height(), height);
    EXPECT_EQ(centred.geometry.top(), (2 * workArea.top() + workArea.height()) / 2 - height / 2);

    struct Case
    {
        int percent;
        int top;
    };
    const Case cases[] = {
        { 0, workArea.top() },
        { 100, workArea.top() + workArea.height() - height },
        { 50, workArea.top() + (workArea.height() - height) / 2 },
    };
    for (const Case &c : cases) {
        dlg->SetVertPos(c.percent);
        EXPECT_TRUE(WaitForTop(c.top)) << c.percent << "% gave " << QueryWindow(window).geometry.top();
        const CWindowInfo info = QueryWindow(window);
        EXPECT_EQ(info.geometry.left(), workArea.left()) << c.percent;
        EXPECT_EQ(info.geometry.width(), workArea.width()) << c.percent;
        EXPECT_EQ(info.geometry.height(), height) << c.percent;
    }
}

TEST_F(MessageDlgX11Test, StaysAboveWithEmptyInputShape)
{
    const CWindowInfo info = QueryWindow(window);
    // Unmanaged, so no window manager frame can give it an input shape or lower it.
    EXPECT_TRUE(info.overrideRedirect);
    const QString state = RunTool("xprop", { "-id", QString::number(window), "_NET_WM_STATE" });
    EXPECT_TRUE(state.contains("_NET_WM_STATE_ABOVE")) << state.toStdString();

    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int count = -1;
    int ordering = 0;
    XRectangle *rectangles =
        XShapeGetRectangles(display, static_cast<Window>(window), ShapeInput, &count, &ordering);
    EXPECT_EQ(count, 0);
    if (rectangles != nullptr)
        XFree(rectangles);
    XCloseDisplay(display);
}

TEST_F(MessageDlgX11Test, SystemMessageShowsAndClicksReachTheWindowBelow)
{
    dlg->SetVertPos(50);
    const int height = dlg->GetBandHeight();
    const int top = workArea.top() + (workArea.height() - height) / 2;
    ASSERT_TRUE(WaitForTop(top));

    const auto below = ShowBackdrop(QRect(workArea.right() - 499, top - 100, 500, height + 200));

    CTweets::GetInstance().PushFront(MakeTweet("システム", "ようこそ、テスト中です", true));
    Pump(1000);
    const QImage shot = Screenshot("band-system-message");
    ASSERT_FALSE(shot.isNull());

    // The half-white icon box over blue, premultiplied: 128 + 0, 128 + 0, 128 + 127.
    const QRgb box = qRgb(128, 128, 128 + 255 - 128);
    int boxLeft = -1;
    const int boxRow = top + (height - 48) / 2 + 1 + 24;
    for (int x = workArea.left(); x <= workArea.right(); ++x)
        if (shot.pixel(x, boxRow) == box) {
            boxLeft = x;
            break;
        }
    ASSERT_GE(boxLeft, 0) << "no icon box on the band";
    EXPECT_GE(boxLeft, workArea.right() - 499) << "the band is not above the window below";
    int inked = 0;
    int nameFill = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = boxLeft + 48; x <= workArea.right(); ++x) {
            inked += shot.pixel(x, y) != qRgb(0, 0, 255);
            nameFill += shot.pixel(x, y) == qRgb(0x8B, 0xBB, 0xEB);
        }
    EXPECT_GT(inked, 50);
    EXPECT_GT(nameFill, 5);

    const QPoint click(workArea.right() - 20, top + height / 2);
    ASSERT_TRUE(XdoTool({ "mousemove", QString::number(click.x()), QString::number(click.y()),
                          "click", "1" }));
    EXPECT_TRUE(WaitUntil([&] { return below->m_ptClick == click; }, 3000))
        << below->m_ptClick.x() << "," << below->m_ptClick.y();
}

TEST_F(MessageDlgX11Test, ClosingWhileSpritesScrollEndsCleanly)
{
    dlg->SetVertPos(0);
    const auto backdrop = ShowBackdrop(workArea);
    bandThread->SetStarted(true);
    for (int i = 0; i < 20; ++i)
        CTweets::GetInstance().Push(MakeTweet("user", QString("scrolling tweet %1").arg(i), false));
    Pump(1500);
    const QImage during = Screenshot("band-scrolling");
    const int height = dlg->GetBandHeight();
    int lit = 0;
    for (int y = workArea.top(); y < workArea.top() + height; ++y)
        for (int x = workArea.left(); x <= workArea.right(); ++x)
            lit += during.pixel(x, y) != qRgb(0, 0, 255);
    EXPECT_GT(lit, 200);

    dlg.reset();
    Pump(300);
    EXPECT_FALSE(QueryWindow(window).exists);
    // Nothing of the band is left on screen.
    const QImage after = Screenshot("band-closed");
    for (int y = workArea.top(); y < workArea.top() + height; ++y)
        for (int x = workArea.left(); x <= workArea.right(); ++x)
            ASSERT_EQ(after.pixel(x, y), qRgb(0, 0, 255)) << x << "," << y;
}

// A panel down the left edge, reserved the way task bars do it.
class CLeftPanel
{
public:
    explicit CLeftPanel(int width) : m_pDisplay(XOpenDisplay(nullptr))
    {
        const int screen = DefaultScreen(m_pDisplay);
        const int height = DisplayHeight(m_pDisplay, screen);
        m_window = XCreateSimpleWindow(m_pDisplay, RootWindow(m_pDisplay, screen), 0, 0,
                                       static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0);
        const Atom type = XInternAtom(m_pDisplay, "_NET_WM_WINDOW_TYPE", False);
        const Atom dock = XInternAtom(m_pDisplay, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(m_pDisplay, m_window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&dock), 1);
        // left, right, top, bottom, then the start and end of each along its edge.
        const long strut[12] = { width, 0, 0, 0, 0, height - 1, 0, 0, 0, 0, 0, 0 };
        XChangeProperty(m_pDisplay, m_window, XInternAtom(m_pDisplay, "_NET_WM_STRUT_PARTIAL", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(strut), 12);
        XMapWindow(m_pDisplay, m_window);
        XFlush(m_pDisplay);
    }
    ~CLeftPanel()
    {
        XDestroyWindow(m_pDisplay, m_window);
        XCloseDisplay(m_pDisplay);
    }

private:
    Display *m_pDisplay;
    Window m_window;
};

TEST(MessageDlgWorkAreaX11Test, BandStartsRightOfAPanelOnTheLeft)
{
    CTweets::GetInstance().Clear();
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect full = screen->geometry();
    CLeftPanel panel(100);
    ASSERT_TRUE(WaitUntil([&] { return screen->availableGeometry().left() == 100; }, 5000))
        << "the window manager did not reserve the panel's strip";

    CBandThread bandThread;
    CMessageDlg dlg(bandThread);
    ASSERT_TRUE(dlg.Create());
    bandThread.Start();
    const WId window = dlg.winId();
    ASSERT_TRUE(WaitUntil([&] { return QueryWindow(window).geometry.left() == 100; }, 5000));
    EXPECT_EQ(QueryWindow(window).geometry.width(), full.width() - 100);
    dlg.SetVertPos(100);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const QRect band = QueryWindow(window).geometry;
            return band.left() == 100 && band.bottom() == full.bottom();
        },
        5000));
}

TEST_F(MessageDlgX11Test, FollowsItsWorkAreaWithAFrameOfTheNewWidth)
{
    CTweets::GetInstance().PushFront(MakeTweet("システム", "作業領域が変わっても", true));
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect full = screen->geometry();
    CLeftPanel panel(100);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const QRect band = QueryWindow(window).geometry;
            return band.left() == 100 && band.width() == full.width() - 100;
        },
        5000));
    EXPECT_EQ(bandThread->GetRenderer().GetFrame().GetWidth(), full.width() - 100);
    // Still running: the greeting goes on scrolling in the new frame.
    EXPECT_TRUE(bandThread->IsRunning());
}

// Compares the band on screen with the sprite it shows, built here at the same ratio, over a
// blue backdrop: equal pixels mean the band was drawn in device pixels, not scaled up.
int CountSpritePixelsOff(const QImage &shot, const QImage &sprite, QPoint at, int *compared)
{
    int off = 0;
    *compared = 0;
    for (int y = 0; y < sprite.height(); ++y)
        for (int x = 0; x < sprite.width() && at.x() + x < shot.width(); ++x) {
            // Premultiplied already, as the band's sprites are.
            const QRgb p = sprite.pixel(x, y);
            const int a = qAlpha(p);
            const int expected[3] = { qRed(p), qGreen(p), qBlue(p) + 255 * (255 - a) / 255 };
            const QRgb seen = shot.pixel(at.x() + x, at.y() + y);
            const int actual[3] = { qRed(seen), qGreen(seen), qBlue(seen) };
            for (int c = 0; c < 3; ++c)
                off += std::abs(expected[c] - actual[c]) > 2;
            ++*compared;
        }
    return off;
}

// Runs with QT_SCALE_FACTOR=2 (see tests/CMakeLists.txt).
TEST(MessageDlgScaledX11Test, TwiceAsHighInDevicePixelsWithSharpText)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    CTweets::GetInstance().Clear();
    const int unscaledHeight = CSpriteBuilder().GetBandHeight();
    CClickTarget backdrop;
    backdrop.setGeometry(screen->geometry());
    backdrop.show();
    ASSERT_TRUE(WaitUntil([&] { return QueryWindow(backdrop.winId()).exists; }, 5000));

    CBandThread bandThread;
    CMessageDlg dlg(bandThread);
    ASSERT_TRUE(dlg.Create());
    bandThread.Start();
    dlg.SetVertPos(50);
    const WId window = dlg.winId();
    ASSERT_TRUE(WaitUntil([&] { return QueryWindow(window).exists; }, 5000));
    ASSERT_TRUE(WaitUntil(
        [&] { return QueryWindow(window).geometry.height() == 2 * unscaledHeight; }, 5000))
        << QueryWindow(window).geometry.height() << " device pixels high";
    const QRect band = QueryWindow(window).geometry;
    EXPECT_EQ(band.width(), 2 * screen->availableGeometry().width());

    auto tweet = MakeTweet("システム", "くっきりした文字 Sharp", true);
    CSpriteBuilder builder;
    builder.SetDevicePixelRatio(2);
    const std::unique_ptr<QImage> sprite = builder.Build(*tweet);
    CTweets::GetInstance().PushFront(std::move(tweet));
    Pump(1200);
    const QImage shot = Screenshot("band-2x");
    ASSERT_FALSE(shot.isNull());

    // The half-white icon box over blue marks where the sprite is in this frame.
    const int boxRow = band.top() + (band.height() - 96) / 2 + 2 + 48;
    int boxLeft = -1;
    for (int x = 0; x < shot.width() && boxLeft < 0; ++x)
        if (shot.pixel(x, boxRow) == qRgb(128, 128, 255))
            boxLeft = x;
    ASSERT_GE(boxLeft, 0) << "no icon box on the band";
    int compared = 0;
    const int off = CountSpritePixelsOff(shot, *sprite, QPoint(boxLeft, band.top()), &compared);
    EXPECT_GT(compared, 200 * band.height()) << "too little of the sprite on screen";
    EXPECT_EQ(off, 0) << "of " << compared << " pixels";
}

// The left edge of the half-white icon box over the blue backdrop in the given row; -1 if none.
int IconBoxLeft(const QImage &shot, int row)
{
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixel(x, row) == qRgb(128, 128, 255))
            return x;
    return -1;
}

// A screenshot of the band stopped once the line in the given row has come at least columns far
// in from the right edge (a loaded machine draws fewer frames in a given time). Stopped, as a
// screenshot while it moves may catch the window between the repaints of one frame.
QImage StillShotOfLine(CBandThread &band, const QString &name, int row, int columns)
{
    WaitUntil(
        [&] {
            const QImage shot = Screenshot(name);
            const int left = IconBoxLeft(shot, row);
            return left >= 0 && left <= shot.width() - columns;
        },
        10000);
    band.Stop();
    Pump(300);
    return Screenshot(name);
}

// Where the icon box's middle row is on a band whose top is at top.
int IconBoxRow(int top, int bandHeight)
{
    return top + (bandHeight - CSpriteBuilder::IconHeight) / 2 + 1 + CSpriteBuilder::IconHeight / 2;
}

// The default font is drawn as the sprite builder draws it (whose default is checked against the
// band of before in tests/display), a larger one with a wider outline as its own sprite, on a
// higher band.
TEST(MessageDlgFontX11Test, BandShowsTheChosenFontAndOutline)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    CClickTarget backdrop;
    backdrop.setGeometry(screen->geometry());
    backdrop.show();
    ASSERT_TRUE(WaitUntil([&] { return QueryWindow(backdrop.winId()).exists; }, 5000));

    // At either edge: the band of the case before may linger on screen a moment after it went.
    const struct
    {
        const char *name;
        CBandFont font;
        int vertPos;
    } cases[] = {
        { "default", CBandFont(), 0 },
        { "larger-wider-outline", { CBandFont::DefaultFamily(), 40, 6 }, 100 },
    };
    std::vector<QImage> bands;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CTweets::GetInstance().Clear();
        CBandThread bandThread;
        ASSERT_TRUE(bandThread.SetFont(c.font));
        CMessageDlg dlg(bandThread);
        ASSERT_TRUE(dlg.Create());
        bandThread.Start();
        dlg.SetVertPos(c.vertPos);
        CSpriteBuilder builder;
        builder.SetFont(c.font);
        const WId window = dlg.winId();
        const QRect workArea = screen->availableGeometry();
        ASSERT_TRUE(WaitUntil(
            [&] {
                const QRect band = QueryWindow(window).geometry;
                return band.height() == builder.GetBandHeight()
                       && (c.vertPos == 0 ? band.top() == workArea.top()
                                          : band.bottom() == workArea.bottom());
            },
            5000))
            << QueryWindow(window).geometry.height() << " high";
        const QRect band = QueryWindow(window).geometry;

        auto tweet = MakeTweet("システム", "文字の大きさ Size", true);
        const std::unique_ptr<QImage> sprite = builder.Build(*tweet);
        CTweets::GetInstance().PushFront(std::move(tweet));
        const int row = IconBoxRow(band.top(), band.height());
        const QImage shot =
            StillShotOfLine(bandThread, QStringLiteral("band-font-") + c.name, row, 200);
        ASSERT_FALSE(shot.isNull());
        const int boxLeft = IconBoxLeft(shot, row);
        ASSERT_GE(boxLeft, 0) << "no icon box on the band";
        int compared = 0;
        const int off = CountSpritePixelsOff(shot, *sprite, QPoint(boxLeft, band.top()), &compared);
        EXPECT_GT(compared, 150 * band.height()) << "too little of the sprite on screen";
        EXPECT_EQ(off, 0) << "of " << compared << " pixels";
        bands.push_back(shot.copy(boxLeft, band.top(), 150, band.height()));
    }
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_GT(bands[1].height(), bands[0].height());
    EXPECT_NE(bands[1].copy(QRect(QPoint(), bands[0].size())), bands[0]);
    CTweets::GetInstance().Clear();
}

// A font chosen while the band is shown: the window takes the new height, and the next line is
// drawn in the new font.
TEST_F(MessageDlgX11Test, FollowsAFontChosenWhileShown)
{
    const auto backdrop = ShowBackdrop(workArea);
    const CBandFont font { CBandFont::DefaultFamily(), 36, 4 };
    CSpriteBuilder builder;
    builder.SetFont(font);
    ASSERT_NE(builder.GetBandHeight(), dlg->GetBandHeight());
    dlg->SetVertPos(0);
    dlg->SetBandFont(font);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QRect band = QueryWindow(window).geometry;
            return band.height() == builder.GetBandHeight() && band.top() == workArea.top();
        },
        5000))
        << QueryWindow(window).geometry.height() << " high";
    EXPECT_TRUE(bandThread->IsRunning());

    auto tweet = MakeTweet("システム", "新しい文字", true);
    const std::unique_ptr<QImage> sprite = builder.Build(*tweet);
    CTweets::GetInstance().PushFront(std::move(tweet));
    const int row = IconBoxRow(workArea.top(), builder.GetBandHeight());
    const QImage shot = StillShotOfLine(*bandThread, QStringLiteral("band-font-changed"), row, 200);
    const int boxLeft = IconBoxLeft(shot, row);
    ASSERT_GE(boxLeft, 0) << "no icon box on the band";
    int compared = 0;
    EXPECT_EQ(CountSpritePixelsOff(shot, *sprite, QPoint(boxLeft, workArea.top()), &compared), 0);
    EXPECT_GT(compared, 150 * builder.GetBandHeight());
}

// A line longer than the server is sent in one piece comes in piece by piece as it enters, and
// shows whole, pixel for pixel; the frames are drawn on the X server, not composed here.
TEST_F(MessageDlgX11Test, ALongLineShowsWholeAndIsDrawnOnTheServer)
{
    const auto backdrop = ShowBackdrop(workArea);
    dlg->SetVertPos(0);
    ASSERT_TRUE(WaitForTop(workArea.top()));
    bandThread->SetSpeed(200);
    auto tweet = MakeTweet("システム", QString(34, QChar(0x9577)), true);
    const std::unique_ptr<QImage> sprite = CSpriteBuilder().Build(*tweet);
    ASSERT_GT(sprite->width(), 900);
    ASSERT_LT(sprite->width(), workArea.width());
    CTweets::GetInstance().PushFront(std::move(tweet));
    const int row = IconBoxRow(workArea.top(), dlg->GetBandHeight());
    const QImage shot =
        StillShotOfLine(*bandThread, QStringLiteral("band-long-line"), row, sprite->width());
    const int boxLeft = IconBoxLeft(shot, row);
    ASSERT_GE(boxLeft, 0) << "no icon box on the band";
    int compared = 0;
    EXPECT_EQ(CountSpritePixelsOff(shot, *sprite, QPoint(boxLeft, workArea.top()), &compared), 0);
    EXPECT_EQ(compared, sprite->width() * sprite->height());

    const CDibSection &frame = bandThread->GetRenderer().GetFrame();
    int composed = 0;
    for (int y = 0; y < frame.GetHeight(); ++y)
        for (int x = 0; x < frame.GetWidth() * 4; ++x)
            composed += frame.GetBits()[y * frame.GetPitch() + x] != 0;
    EXPECT_EQ(composed, 0) << "the frame was composed in the program";
}

// Nothing of a line stays behind where it has been, once it has left at the left edge.
TEST_F(MessageDlgX11Test, ALineThatHasLeftLeavesTheBandClear)
{
    const auto backdrop = ShowBackdrop(workArea);
    dlg->SetVertPos(0);
    ASSERT_TRUE(WaitForTop(workArea.top()));
    const QRect band(workArea.left(), workArea.top(), workArea.width(), dlg->GetBandHeight());
    const QImage before = Screenshot(QStringLiteral("band-left-before")).copy(band);
    bandThread->SetSpeed(200);
    CTweets::GetInstance().PushFront(MakeTweet("システム", "去る行", true));
    ASSERT_TRUE(WaitUntil(
        [&] { return Screenshot(QStringLiteral("band-left-passing")).copy(band) != before; },
        5000))
        << "no line came on the band";
    EXPECT_TRUE(WaitUntil(
        [&] { return Screenshot(QStringLiteral("band-left-after")).copy(band) == before; }, 20000))
        << "the line left pixels on the band";
}

// Two bands at once, one at the band's own speed and one at twice it: between two screenshots
// the faster line has gone about twice as far, whatever the frames took.
TEST(MessageDlgSpeedX11Test, TwiceTheSpeedGoesTwiceAsFarPerFrame)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    CTweets::GetInstance().Clear();
    CClickTarget backdrop;
    backdrop.setGeometry(screen->geometry());
    backdrop.show();
    ASSERT_TRUE(WaitUntil([&] { return QueryWindow(backdrop.winId()).exists; }, 5000));

    CBandThread slowThread;
    CBandThread fastThread;
    fastThread.SetSpeed(200);
    CMessageDlg slow(slowThread);
    CMessageDlg fast(fastThread);
    ASSERT_TRUE(slow.Create());
    ASSERT_TRUE(fast.Create());
    slow.SetVertPos(0);
    fast.SetVertPos(100);
    const WId windows[] = { slow.winId(), fast.winId() };
    const QRect workArea = screen->availableGeometry();
    const int height = slow.GetBandHeight();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return QueryWindow(windows[0]).geometry.top() == workArea.top()
                   && QueryWindow(windows[1]).geometry.bottom() == workArea.bottom();
        },
        5000));
    const int rows[] = { IconBoxRow(workArea.top(), height),
                         IconBoxRow(workArea.bottom() + 1 - height, height) };
    // One line for each band from the one queue: the first band is held while the second takes
    // its line, or it could take both once it has room again.
    CTweets::GetInstance().PushFront(MakeTweet("システム", "速さ", true));
    slowThread.Start();
    ASSERT_TRUE(WaitUntil(
        [&] { return IconBoxLeft(Screenshot(QStringLiteral("band-speed-slow")), rows[0]) >= 0; },
        5000))
        << "the band at its own speed shows no line";
    slowThread.SetHeld(true);
    CTweets::GetInstance().PushFront(MakeTweet("システム", "速さ", true));
    fastThread.Start();
    ASSERT_TRUE(WaitUntil(
        [&] { return IconBoxLeft(Screenshot(QStringLiteral("band-speed-fast")), rows[1]) >= 0; },
        5000))
        << "the band at twice the speed shows no line";
    slowThread.SetHeld(false);

    QImage first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = Screenshot(QStringLiteral("band-speed-first"));
            return IconBoxLeft(first, rows[0]) >= 0 && IconBoxLeft(first, rows[1]) >= 0;
        },
        5000))
        << "a band shows no line";
    Pump(800);
    const QImage second = Screenshot(QStringLiteral("band-speed-second"));
    int moved[2] = {};
    for (int band = 0; band < 2; ++band) {
        const int after = IconBoxLeft(second, rows[band]);
        ASSERT_GE(after, 0) << "band " << band << " lost its line";
        moved[band] = IconBoxLeft(first, rows[band]) - after;
    }
    ASSERT_GT(moved[0], 30) << "the band at its own speed hardly moved";
    const double ratio = static_cast<double>(moved[1]) / moved[0];
    EXPECT_GT(ratio, 1.6) << moved[1] << " against " << moved[0];
    EXPECT_LT(ratio, 2.4) << moved[1] << " against " << moved[0];
    CTweets::GetInstance().Clear();
}

// Runs on one 2732 by 768 X screen shown as two monitors side by side, LEFT (the primary) and
// RIGHT (see tests/CMakeLists.txt); xrandr changes them as a user plugging screens would.
TEST(MessageDlgTwoScreensX11Test, BandGoesOnTheChosenScreenAndFollowsItsChanges)
{
    QStringList names;
    for (const QScreen *screen : QGuiApplication::screens())
        names << screen->name();
    ASSERT_EQ(names, (QStringList { "LEFT", "RIGHT" }));
    ASSERT_EQ(QGuiApplication::primaryScreen()->name(), "LEFT");
    CTweets::GetInstance().Clear();
    CTweets::GetInstance().PushFront(MakeTweet("システム", "二つ目の画面に", true));

    CBandThread bandThread;
    CMessageDlg dlg(bandThread);
    dlg.SetScreenName("RIGHT");
    ASSERT_TRUE(dlg.Create());
    bandThread.Start();
    const WId window = dlg.winId();
    auto bandAt = [&](int left, int width) {
        return WaitUntil(
            [&] {
                const QRect band = QueryWindow(window).geometry;
                return band.left() == left && band.width() == width;
            },
            5000);
    };
    auto xrandr = [](const QStringList &arguments) {
        bool ok = false;
        RunTool("xrandr", arguments, &ok);
        return ok;
    };
    EXPECT_TRUE(bandAt(1366, 1366)) << "not on RIGHT";

    // Unplugged: the band goes back to the primary screen.
    ASSERT_TRUE(xrandr({ "--delmonitor", "RIGHT" }));
    EXPECT_TRUE(bandAt(0, 1366)) << "not back on LEFT";
    // Plugged in again, narrower: the band returns, with a frame of the new width.
    ASSERT_TRUE(xrandr({ "--setmonitor", "RIGHT", "1000/264x768/203+1366+0", "none" }));
    EXPECT_TRUE(bandAt(1366, 1000)) << "not on RIGHT again";
    EXPECT_EQ(bandThread.GetRenderer().GetFrame().GetWidth(), 1000);

    // Following the primary screen, wherever it is.
    dlg.SetScreenName(QString());
    EXPECT_TRUE(bandAt(0, 1366)) << "not on the primary LEFT";
    ASSERT_TRUE(xrandr({ "--delmonitor", "RIGHT" }));
    // Qt takes a monitor removed and added again at once for one that changed, and keeps its old
    // size; a user's unplugging takes longer than this.
    ASSERT_TRUE(WaitUntil([] { return QGuiApplication::screens().size() == 1; }, 5000));
    ASSERT_TRUE(xrandr({ "--setmonitor", "*RIGHT", "1366/361x768/203+1366+0", "none" }));
    EXPECT_TRUE(bandAt(1366, 1366)) << "did not follow the primary to RIGHT";
    EXPECT_TRUE(bandThread.IsRunning());
    CTweets::GetInstance().Clear();
}

bool IsMappedAndShown(WId window)
{
    return RunTool("xwininfo", { "-id", QString::number(window) }).contains("IsViewable");
}

// Paused, the line stays where it is while the next ones wait; hidden, the screen is as it was
// without the band; shown again it is where it was, and going on moves the line again.
TEST(MessageDlgQuietX11Test, PausedBandStandsStillHiddenLeavesTheScreenAndBothGoOn)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen->availableGeometry();
    CTweets::GetInstance().Clear();
    CClickTarget backdrop;
    backdrop.setGeometry(screen->geometry());
    backdrop.show();
    ASSERT_TRUE(WaitUntil([&] { return QueryWindow(backdrop.winId()).exists; }, 5000));
    Pump(300);
    const QImage without = Screenshot(QStringLiteral("band-quiet-without"));

    ScopedConfigHome configHome;
    QTemporaryDir folder;
    CSettings settings(folder.filePath(QStringLiteral("Setting.ini")));
    settings.SetVertPos(0);
    CController controller(settings);
    CMessageDlg dlg(controller.GetBand());
    controller.AttachBandWindow(&dlg);
    const WId window = dlg.winId();
    ASSERT_TRUE(WaitUntil([&] { return QueryWindow(window).geometry.top() == workArea.top(); },
                          5000));
    const int row = IconBoxRow(workArea.top(), dlg.GetBandHeight());
    for (int i = 0; i < 5; ++i)
        CTweets::GetInstance().PushFront(MakeTweet("システム", QString("待つ行 %1").arg(i), true));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int left = IconBoxLeft(Screenshot(QStringLiteral("band-quiet-moving")), row);
            return left >= 0 && left <= workArea.right() - 100;
        },
        10000))
        << "no line came on the band";

    controller.SetBandPaused(true);
    // A frame drawn just before the pause may still reach the screen.
    Pump(300);
    const QImage paused = Screenshot(QStringLiteral("band-quiet-paused"));
    const int pausedLeft = IconBoxLeft(paused, row);
    ASSERT_GE(pausedLeft, 0);
    Pump(800);
    EXPECT_TRUE(Screenshot(QStringLiteral("band-quiet-paused-later")) == paused)
        << "the paused band moved";
    EXPECT_GE(CTweets::GetInstance().GetCount(), 3u) << "the waiting lines were taken";

    controller.SetBandHidden(true);
    ASSERT_TRUE(WaitUntil([&] { return !IsMappedAndShown(window); }, 5000));
    Pump(300);
    EXPECT_TRUE(Screenshot(QStringLiteral("band-quiet-hidden")) == without)
        << "the hidden band left something on the screen";

    controller.SetBandHidden(false);
    ASSERT_TRUE(WaitUntil([&] { return IsMappedAndShown(window); }, 5000));
    EXPECT_TRUE(WaitUntil(
        [&] { return Screenshot(QStringLiteral("band-quiet-shown-again")) == paused; }, 5000))
        << "the band came back elsewhere than it was";

    controller.SetBandPaused(false);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const int left = IconBoxLeft(Screenshot(QStringLiteral("band-quiet-going-on")), row);
            return left >= 0 && left < pausedLeft - 30;
        },
        5000))
        << "the band did not go on";
    controller.StopWorkers();
    controller.DetachBandWindow(&dlg);
    CTweets::GetInstance().Clear();
}

// Runs without a compositing manager (see tests/CMakeLists.txt), where the X server shows a
// window's pixels as they are: what the band leaves clear would be black, so the band is shaped.
class MessageDlgNoCompositorX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTweets::GetInstance().Clear();
        screen = QGuiApplication::primaryScreen();
        backdrop.setGeometry(screen->geometry());
        backdrop.show();
        ASSERT_TRUE(WaitUntil([&] { return QueryWindow(backdrop.winId()).exists; }, 5000));
        // Nothing keeps a copy of the screen without a compositor: wait for the blue itself.
        ASSERT_TRUE(WaitUntil(
            [] { return Screenshot("backdrop-no-compositor").pixel(0, 0) == qRgb(0, 0, 255); },
            5000));
        ASSERT_TRUE(dlg.Create());
        bandThread.Start();
        dlg.SetVertPos(50);
        window = dlg.winId();
        const QRect workArea = screen->availableGeometry();
        ASSERT_TRUE(WaitUntil(
            [&] {
                return QueryWindow(window).geometry.top()
                       == workArea.top() + (workArea.height() - dlg.GetBandHeight()) / 2;
            },
            5000));
        band = QueryWindow(window).geometry;
    }

    void TearDown() override { CTweets::GetInstance().Clear(); }

    // Whether the X server keeps a bounding shape for the band, and its rectangles.
    bool BandShape(int *rectangles)
    {
        Display *display = XOpenDisplay(nullptr);
        Bool shaped = False;
        Bool clipShaped = False;
        int x = 0;
        int y = 0;
        int clipX = 0;
        int clipY = 0;
        unsigned width = 0;
        unsigned height = 0;
        unsigned clipWidth = 0;
        unsigned clipHeight = 0;
        XShapeQueryExtents(display, static_cast<Window>(window), &shaped, &x, &y, &width, &height,
                           &clipShaped, &clipX, &clipY, &clipWidth, &clipHeight);
        int ordering = 0;
        XRectangle *list = XShapeGetRectangles(display, static_cast<Window>(window),
                                               ShapeBounding, rectangles, &ordering);
        if (list != nullptr)
            XFree(list);
        XCloseDisplay(display);
        return shaped;
    }

    QScreen *screen = nullptr;
    CClickTarget backdrop;
    CBandThread bandThread;
    CMessageDlg dlg { bandThread };
    WId window = 0;
    QRect band;
};

// A pixel of the band's frame: the premultiplied pixel of the sprite there, or clear.
QRgb FramePixel(const CBandRenderer &renderer, int x, int y)
{
    for (const auto &sprite : renderer.GetSprites()) {
        const QImage &image = *sprite->m_pBitmap;
        const int spriteX = x - sprite->m_nX;
        if (spriteX >= 0 && spriteX < image.width() && y < image.height())
            return image.pixel(spriteX, y);
    }
    return 0;
}

// Outside the band's pixels the screen is the blue window below, before a line comes and while
// one scrolls; the line's pixels are the frame's own, shown without blending.
TEST_F(MessageDlgNoCompositorX11Test, WindowBelowShowsEverywhereButTheLinesPixels)
{
    const QRgb blue = qRgb(0, 0, 255);
    const QImage empty = Screenshot("band-no-compositor-empty");
    int notBlue = 0;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            notBlue += empty.pixel(x, y) != blue;
    EXPECT_EQ(notBlue, 0) << "the empty band covers the window below";

    CTweets::GetInstance().PushFront(MakeTweet("システム", "合成なしでも Shaped", true));
    // The icon box, half white, is shown as it is premultiplied: no compositor blends it.
    const int row = IconBoxRow(band.top(), band.height());
    auto boxLeft = [&](const QImage &shot) {
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, row) == qRgb(128, 128, 128))
                return x;
        return -1;
    };
    EXPECT_TRUE(WaitUntil(
        [&] {
            const int left = boxLeft(Screenshot("band-no-compositor"));
            return left >= 0 && left <= band.right() - 300;
        },
        10000))
        << "no line came in";
    // Stopped, so the sprites where the renderer holds them are the frame on screen.
    bandThread.Stop();
    Pump(300);
    const QImage shot = Screenshot("band-no-compositor");
    const CBandRenderer &renderer = bandThread.GetRenderer();
    ASSERT_EQ(renderer.GetFrame().GetWidth(), band.width());
    int lit = 0;
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const int frameX = x - band.left();
            const int frameY = y - band.top();
            QRgb expected = blue;
            if (frameX >= 0 && frameX < band.width() && frameY >= 0
                && frameY < renderer.GetBandHeight()) {
                const QRgb pixel = FramePixel(renderer, frameX, frameY);
                if (qAlpha(pixel) != 0) {
                    expected = pixel | 0xFF000000;
                    ++lit;
                }
            }
            wrong += shot.pixel(x, y) != expected;
        }
    EXPECT_GT(lit, 40 * band.height()) << "too little of the line on screen";
    EXPECT_EQ(wrong, 0);
}

// A compositing manager that starts blends the whole band as everywhere else; once it ends, the
// band is shaped again.
TEST_F(MessageDlgNoCompositorX11Test, ShapedOnlyWhileNoCompositorRuns)
{
    int rectangles = -1;
    EXPECT_TRUE(BandShape(&rectangles));
    EXPECT_EQ(rectangles, 0) << "an empty band shows pixels";

    QProcess compositor;
    compositor.start("xcompmgr", {});
    ASSERT_TRUE(compositor.waitForStarted());
    EXPECT_TRUE(WaitUntil([&] { return !BandShape(&rectangles); }, 5000))
        << "still shaped under a compositor";
    compositor.terminate();
    compositor.waitForFinished();
    EXPECT_TRUE(WaitUntil([&] { return BandShape(&rectangles); }, 5000))
        << "not shaped again once the compositor went";
    EXPECT_EQ(rectangles, 0);
}

} // namespace
