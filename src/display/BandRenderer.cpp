#include "display/BandRenderer.h"

#include "display/Tweets.h"
#include "platform/FontSubstitutes.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPen>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString FontFamily = QStringLiteral("ＭＳ Ｐゴシック");

void RegisterFontSubstitutions()
{
    // fontconfig knows no such family here; without this Qt would pick any font at all.
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList substitutes = SubstituteFontFamilies();
        QFont::insertSubstitutions(FontFamily, substitutes);
        QFont::insertSubstitutions(QStringLiteral("MS PGothic"), substitutes);
    });
}

QFont MakeFont(int pixelSize)
{
    QFont font(FontFamily);
    // The generic sans-serif family stands in when neither the family nor a substitute exists.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

constexpr QRgb ClearColor = 0x00FFFFFF;

// Straight-alpha source-over of one pixel onto another, both 0xAARRGGBB.
inline std::uint32_t BlendOver(std::uint32_t source, std::uint32_t target)
{
    const std::uint32_t sa = source >> 24;
    const std::uint32_t da = target >> 24;
    if (sa == 255 || da == 0)
        return source;
    const std::uint32_t db = da * (255 - sa) / 255;
    const std::uint32_t outA = sa + db;
    if (outA == 0)
        return ClearColor;
    std::uint32_t result = outA << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t sc = (source >> shift) & 0xFF;
        const std::uint32_t dc = (target >> shift) & 0xFF;
        result |= ((sc * sa + dc * db) / outA) << shift;
    }
    return result;
}

// The outline of one line of text whose top edge is at `top`, one path per glyph: Qt's
// rasteriser slows down sharply on a single path of a whole line (a long line took ~100 ms to
// stroke), while glyph by glyph draws the same pixels.
std::vector<QPainterPath> LineOutline(const QFont &font, const QString &text, QPointF top)
{
    std::vector<QPainterPath> glyphs;
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Glyph positions are on the baseline, one ascent below the line's top.
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont rawFont = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            QPainterPath glyph = rawFont.pathForGlyph(indexes[i]);
            if (glyph.isEmpty())
                continue;
            glyph.translate(positions[i] + top);
            glyphs.push_back(std::move(glyph));
        }
    }
    return glyphs;
}

void StrokeAndFill(QPainter &painter, const std::vector<QPainterPath> &glyphs, qreal penWidth,
                   QRgb fill)
{
    const QPen pen(Qt::black, penWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    for (const QPainterPath &glyph : glyphs)
        painter.strokePath(glyph, pen);
    const QBrush brush(QColor::fromRgba(fill));
    for (const QPainterPath &glyph : glyphs)
        painter.fillPath(glyph, brush);
}

// Baseline x86-64 has no 32-bit vector multiply; a clone per instruction set lets the loop use
// eight lanes where the processor has them. Not under ThreadSanitizer: the clones' resolver runs
// before its runtime is up and crashes the program while it loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "sse4.1", "default")))
#endif
void PremultiplyRow(std::uint32_t *pixels, int count)
{
    for (int x = 0; x < count; ++x) {
        const std::uint32_t pixel = pixels[x];
        const std::uint32_t alpha = pixel >> 24;
        // Red and blue share one multiply; (v + 1 + (v >> 8)) >> 8 is v / 255 exactly for
        // every product of two bytes.
        std::uint32_t redBlue = (pixel & 0x00FF00FF) * alpha;
        redBlue = ((redBlue + 0x00010001 + ((redBlue >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
        std::uint32_t green = ((pixel >> 8) & 0xFF) * alpha;
        green = (green + 1 + (green >> 8)) >> 8;
        pixels[x] = (pixel & 0xFF000000) | (green << 8) | redBlue;
    }
}

} // namespace

CBandRenderer::CBandRenderer()
{
    RegisterFontSubstitutions();
    m_NameFont = MakeFont(20);
    m_TextFont = MakeFont(27);
    // Each line is as high as the layout box of one kana.
    auto lineHeight = [](const QFont &font) {
        const QRectF box = QFontMetricsF(font).boundingRect(
            QRectF(), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("あ"));
        return static_cast<int>(box.height());
    };
    m_nNameHeight = lineHeight(m_NameFont);
    m_nTextHeight = lineHeight(m_TextFont);
}

int CBandRenderer::GetBandHeight() const
{
    return m_nLineSpace + 2 * m_nMargin + m_nTextHeight + m_nNameHeight;
}

bool CBandRenderer::CreateFrame(int width)
{
    m_nShownLeft = m_nShownRight = 0;
    return m_Dib.Create(width, GetBandHeight(), 32);
}

void CBandRenderer::SetKeywordColorLookup(KeywordColorLookup lookup)
{
    m_KeywordColor = std::move(lookup);
}

void CBandRenderer::Run(const std::atomic<bool> &stop, const std::atomic<bool> &started,
                        CPresenter &presenter)
{
    while (!stop) {
        const Clock::time_point t0 = Clock::now();
        const bool presented = RunFrame(started, presenter);
        std::this_thread::sleep_until(
            NextFrameStart(t0, Clock::now(), !presented && m_Sprites.IsEmpty()));
    }
}

CBandRenderer::Clock::time_point CBandRenderer::NextFrameStart(Clock::time_point frameStart,
                                                               Clock::time_point now, bool idle)
{
    // One sleep to the frame's end rather than many 1-ms naps: the pace is the same with far
    // fewer wake-ups. An empty band only waits for the queue, so it looks less often.
    return std::max(frameStart + std::chrono::milliseconds(idle ? IdleFrameMs : FrameMs),
                    now + std::chrono::milliseconds(1));
}

bool CBandRenderer::RunFrame(bool takeAny, CPresenter &presenter)
{
    const int width = m_Dib.GetWidth();
    if (m_Dib.IsEmpty())
        return false;

    for (const auto &sprite : m_Sprites)
        sprite->m_nX -= Step;

    if (const CSprite *head = m_Sprites.GetHead();
        head != nullptr && head->m_nX + head->m_pBitmap->width() < -5)
        m_Sprites.RemoveHead();

    const CSprite *tail = m_Sprites.GetTail();
    if (tail == nullptr || tail->m_nX + tail->m_pBitmap->width() < width - m_nInterval) {
        if (std::unique_ptr<CTweet> tweet = CTweets::GetInstance().Pop(takeAny)) {
            // A tweet whose bitmap cannot be had is dropped.
            if (std::unique_ptr<CSprite> sprite = BuildSprite(*tweet)) {
                sprite->m_nX = width;
                m_Sprites.AddTail(std::move(sprite));
            }
        }
    }

    // Columns outside both the sprites now and those last shown are transparent already.
    int left = width;
    int right = 0;
    for (const auto &sprite : m_Sprites) {
        left = std::min(left, std::max(sprite->m_nX, 0));
        right = std::max(right, std::min(sprite->m_nX + sprite->m_pBitmap->width(), width));
    }
    const bool hasSprites = left < right;
    if (!hasSprites && m_nShownLeft >= m_nShownRight)
        return false;
    const int changedLeft = m_nShownLeft < m_nShownRight ? std::min(left, m_nShownLeft) : left;
    const int changedRight = m_nShownLeft < m_nShownRight ? std::max(right, m_nShownRight) : right;

    Compose(changedLeft, changedRight);
    Premultiply(m_Dib, changedLeft, changedRight);
    presenter.Present(m_Dib, QRect(changedLeft, 0, changedRight - changedLeft, m_Dib.GetHeight()));
    m_nShownLeft = hasSprites ? left : 0;
    m_nShownRight = hasSprites ? right : 0;
    return true;
}

void CBandRenderer::Compose(int left, int right)
{
    const int height = m_Dib.GetHeight();
    const int pitch = m_Dib.GetPitch();
    std::uint8_t *bits = m_Dib.GetBits();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(bits + static_cast<std::ptrdiff_t>(y) * pitch);
        std::fill(row + left, row + right, ClearColor);
    }

    // Columns right of this are still clear this frame, so a sprite is copied there, not blended.
    int drawnRight = left;
    for (const auto &sprite : m_Sprites) {
        const QImage &image = *sprite->m_pBitmap;
        const int from = std::max(sprite->m_nX, left);
        const int to = std::min(sprite->m_nX + image.width(), right);
        if (from >= to)
            continue;
        const int blendTo = std::min(to, std::max(from, drawnRight));
        const int rows = std::min(height, image.height());
        for (int y = 0; y < rows; ++y) {
            auto *target =
                reinterpret_cast<std::uint32_t *>(bits + static_cast<std::ptrdiff_t>(y) * pitch);
            const auto *source =
                reinterpret_cast<const std::uint32_t *>(image.constScanLine(y)) - sprite->m_nX;
            for (int x = from; x < blendTo; ++x)
                target[x] = BlendOver(source[x], target[x]);
            std::memcpy(target + blendTo, source + blendTo,
                        static_cast<std::size_t>(to - blendTo) * 4);
        }
        drawnRight = std::max(drawnRight, to);
    }
}

void CBandRenderer::Premultiply(CDibSection &frame, int left, int right)
{
    const int height = frame.GetHeight();
    const int pitch = frame.GetPitch();
    std::uint8_t *bits = frame.GetBits();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(bits + static_cast<std::ptrdiff_t>(y) * pitch);
        PremultiplyRow(row + left, right - left);
    }
}

std::unique_ptr<CBandRenderer::CSprite> CBandRenderer::BuildSprite(const CTweet &tweet) const
{
    const QFontMetricsF nameMetrics(m_NameFont);
    const QFontMetricsF textMetrics(m_TextFont);
    const int nameWidth = static_cast<int>(nameMetrics.horizontalAdvance(tweet.m_strName));
    const int textWidth = static_cast<int>(textMetrics.horizontalAdvance(tweet.m_strText));
    const int width = std::max(nameWidth, textWidth) + m_nIconSpace + m_nIconWidth + 5;
    const int height = GetBandHeight();

    auto sprite = std::make_unique<CSprite>();
    // Painted premultiplied, which Qt rasterises two to three times faster, then stored straight.
    sprite->m_pBitmap =
        std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    if (sprite->m_pBitmap->isNull())
        return nullptr;
    QImage &image = *sprite->m_pBitmap;
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect iconBox(0, (height - m_nIconHeight) / 2 + 1, m_nIconWidth, m_nIconHeight);
    if (tweet.m_pImage != nullptr && !tweet.m_pImage->isNull())
        painter.drawImage(iconBox, *tweet.m_pImage);
    else
        painter.fillRect(iconBox, QColor::fromRgba(NoIconColor));

    const int x0 = m_nIconSpace + m_nIconWidth;
    const int y0 = (height - m_nTextHeight - m_nNameHeight - m_nLineSpace) / 2;
    StrokeAndFill(painter, LineOutline(m_NameFont, tweet.m_strName, QPointF(x0, y0)), 1.0,
                  NameColor);
    const QRgb keywordColor = m_KeywordColor(tweet.m_strName, tweet.m_strText);
    StrokeAndFill(painter,
                  LineOutline(m_TextFont, tweet.m_strText,
                              QPointF(x0, y0 + m_nNameHeight + m_nLineSpace)),
                  2.0, keywordColor);
    painter.end();
    // Clear pixels come out as 0x00000000 rather than 0x00FFFFFF; both premultiply to nothing.
    image.convertTo(QImage::Format_ARGB32);
    return sprite;
}
