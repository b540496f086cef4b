// SPDX-License-Identifier: MIT
#include "display/SpriteBuilder.h"

#include "platform/FontSubstitutes.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

// The name line's size against the text line's.
constexpr int NameFontSize = 20;
constexpr int TextFontSize = 27;
// No glyph of a line is narrower than an eighth of its font's size, except marks that take no
// room at all; a text longer than this many characters per pixel of room is cut unmeasured.
constexpr int MostCharactersPerEm = 8;

void RegisterFontSubstitutions()
{
    // fontconfig knows no such family here; without this Qt would pick any font at all.
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList substitutes = SubstituteFontFamilies();
        QFont::insertSubstitutions(CBandFont::DefaultFamily(), substitutes);
        QFont::insertSubstitutions(QStringLiteral("MS PGothic"), substitutes);
    });
}

QFont MakeFont(const QString &family, int pixelSize)
{
    QFont font(family);
    // The generic sans-serif family stands in when neither the family nor a substitute exists.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// Each line is as high as the layout box of one kana.
int LineHeight(const QFont &font)
{
    const QRectF box = QFontMetricsF(font).boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop,
                                                        QStringLiteral("あ"));
    return static_cast<int>(box.height());
}

// The text as far as it fits in width, ending in an ellipsis where it was cut. A huge text is cut
// by its length first, so it costs no more to lay out than one that fills the width.
QString FitLine(const QString &text, const QFont &font, qreal width)
{
    const qsizetype most =
        static_cast<qsizetype>(std::ceil(width * MostCharactersPerEm / font.pixelSize())) + 1;
    QString line = text;
    if (text.size() > most) {
        const qsizetype cut = text.at(most - 1).isHighSurrogate() ? most - 1 : most;
        line = text.left(cut) + QChar(0x2026);
    }
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    return metrics.elidedText(line, Qt::ElideRight, width);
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
    // A pen of width 0 would still draw a hairline.
    if (penWidth > 0) {
        const QPen pen(Qt::black, penWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        for (const QPainterPath &glyph : glyphs)
            painter.strokePath(glyph, pen);
    }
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

CSpriteBuilder::CSpriteBuilder()
{
    RegisterFontSubstitutions();
    MakeFonts();
}

void CSpriteBuilder::SetDevicePixelRatio(qreal ratio)
{
    m_dRatio = ratio;
    MakeFonts();
}

void CSpriteBuilder::SetFont(const CBandFont &font)
{
    m_Font = font;
    MakeFonts();
}

void CSpriteBuilder::MakeFonts()
{
    const int textSize = m_Font.m_nSize;
    const int nameSize = qRound(textSize * NameFontSize / static_cast<double>(TextFontSize));
    m_nNameHeight = LineHeight(MakeFont(m_Font.m_strFamily, nameSize));
    m_nTextHeight = LineHeight(MakeFont(m_Font.m_strFamily, textSize));
    m_NameFont = MakeFont(m_Font.m_strFamily, Scaled(nameSize));
    m_TextFont = MakeFont(m_Font.m_strFamily, Scaled(textSize));
}

int CSpriteBuilder::Scaled(int pixels) const
{
    return qRound(pixels * m_dRatio);
}

void CSpriteBuilder::SetKeywordColorLookup(KeywordColorLookup lookup)
{
    m_KeywordColor = std::move(lookup);
}

int CSpriteBuilder::GetBandHeight() const
{
    // A small font still leaves room for the icon.
    return std::max(Scaled(LineSpace) + GetTextHeight() + GetNameHeight(), Scaled(IconHeight))
        + 2 * Scaled(Margin);
}

std::unique_ptr<QImage> CSpriteBuilder::Build(const CTweet &tweet) const
{
    const int iconWidth = Scaled(IconWidth);
    const int iconHeight = Scaled(IconHeight);
    const int x0 = Scaled(IconSpace) + iconWidth;
    const int frameWidth = x0 + Scaled(RightMargin);
    QString name = tweet.m_strName;
    QString text = tweet.m_strText;
    if (m_nMaxWidth > 0) {
        const qreal room = std::max(m_nMaxWidth - frameWidth, 0);
        name = FitLine(name, m_NameFont, room);
        text = FitLine(text, m_TextFont, room);
    }

    const int nameWidth = static_cast<int>(QFontMetricsF(m_NameFont).horizontalAdvance(name));
    const int textWidth = static_cast<int>(QFontMetricsF(m_TextFont).horizontalAdvance(text));
    const int width = std::max(nameWidth, textWidth) + frameWidth;
    const int height = GetBandHeight();

    // Painted premultiplied, which Qt rasterises two to three times faster, then stored straight.
    auto image = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image->isNull())
        return nullptr;
    image->fill(Qt::transparent);

    QPainter painter(image.get());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect iconBox(0, (height - iconHeight) / 2 + Scaled(1), iconWidth, iconHeight);
    if (!tweet.m_image.isNull())
        painter.drawImage(iconBox, tweet.m_image);
    else
        painter.fillRect(iconBox, QColor::fromRgba(NoIconColor));

    const int nameHeight = GetNameHeight();
    const int lineSpace = Scaled(LineSpace);
    const int y0 = (height - GetTextHeight() - nameHeight - lineSpace) / 2;
    const qreal outline = m_Font.m_nOutline * m_dRatio;
    StrokeAndFill(painter, LineOutline(m_NameFont, name, QPointF(x0, y0)), outline / 2,
                  NameColor);
    const QRgb keywordColor = m_KeywordColor(tweet.m_strName, tweet.m_strText);
    StrokeAndFill(painter, LineOutline(m_TextFont, text, QPointF(x0, y0 + nameHeight + lineSpace)),
                  outline, keywordColor);
    painter.end();
    // Through straight alpha and back, rounding down, as the band's pixels have always been made.
    image->convertTo(QImage::Format_ARGB32);
    Premultiply(*image);
    return image;
}

void CSpriteBuilder::Premultiply(QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        PremultiplyRow(reinterpret_cast<std::uint32_t *>(image.scanLine(y)), image.width());
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}
