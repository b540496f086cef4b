// SPDX-License-Identifier: MIT
#include "display/ShapeMask.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string_view>
#include <vector>

// Found by argument-dependent lookup, so it lives where QRect does.
void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", "
         << rect.height() << ")";
}

namespace {

// One row of the picture per string: '.' is the band's clear pixel (white, alpha 0), '#' an
// opaque one, '-' one of alpha 1, ':' a black one of alpha 0.
QImage Picture(std::initializer_list<const char *> rows)
{
    // Taken from the first row alone; the other rows must be as long, since each is read up to
    // this width.
    const int width = static_cast<int>(std::strlen(*rows.begin()));
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_ARGB32_Premultiplied);
    int y = 0;
    for (const char *row : rows) {
        for (int x = 0; x < width; ++x) {
            // In the order of the characters in ".#-:", whose position in that string is the index
            // here. A picture may use no other character, or the index would fall outside the
            // array.
            const QRgb pixels[] = { 0x00FFFFFF, 0xFF204080, 0x01010101, 0x00000000 };
            image.setPixel(x, y, pixels[std::string_view(".#-:").find(row[x])]);
        }
        ++y;
    }
    return image;
}

// Rows with identical runs of covered pixels are merged into one band, and each run of the band
// gives one rectangle. Rows ".##.", ".###", ".###" give a band one row high with a run 2 wide,
// then one two rows high with a run 3 wide.
TEST(ShapeMaskTest, CoversEveryPixelThatIsNotClearInBandsOfRows)
{
    struct Case
    {
        const char *name;
        QImage image;
        // Columns from left up to but not including right: 3 and 5 cut the run at columns 2 to 5
        // down to columns 3 and 4. The rectangles stay in image coordinates and are not shifted by
        // left.
        int left, right;
        // Compared in order: bands from top to bottom, and the runs within a band from left to
        // right.
        std::vector<QRect> rectangles;
    };
    const Case cases[] = {
        { "clear frame, colour bits or not", Picture({ "....", "::::" }), 0, 4, {} },
        { "one pixel", Picture({ "....", "..#.", "...." }), 0, 4, { QRect(2, 1, 1, 1) } },
        { "faintest alpha counts", Picture({ ".-." }), 0, 3, { QRect(1, 0, 1, 1) } },
        { "runs of a row apart, to either edge", Picture({ "##..###..#" }), 0, 10,
            { QRect(0, 0, 2, 1), QRect(4, 0, 3, 1), QRect(9, 0, 1, 1) } },
        { "rows with the same runs share one band", Picture({ ".##.#", ".##.#", ".##.#" }), 0, 5,
            { QRect(1, 0, 2, 3), QRect(4, 0, 1, 3) } },
        { "a run that ends elsewhere starts a new band", Picture({ ".##.", ".###", ".###" }), 0, 4,
            { QRect(1, 0, 2, 1), QRect(1, 1, 3, 2) } },
        { "as many runs, one of them moved", Picture({ "#.#..", "#..#." }), 0, 5,
            { QRect(0, 0, 1, 1), QRect(2, 0, 1, 1), QRect(0, 1, 1, 1), QRect(3, 1, 1, 1) } },
        { "fewer runs below", Picture({ "#.#", "#.." }), 0, 3,
            { QRect(0, 0, 1, 1), QRect(2, 0, 1, 1), QRect(0, 1, 1, 1) } },
        { "a clear row between equal rows parts them", Picture({ ".#.", "...", ".#." }), 0, 3,
            { QRect(1, 0, 1, 1), QRect(1, 2, 1, 1) } },
        { "only the columns asked for, a run cut at both ends", Picture({ "#.####.#" }), 3, 5,
            { QRect(3, 0, 2, 1) } },
        { "columns beyond the image are left out", Picture({ "#..#" }), -2, 9,
            { QRect(0, 0, 1, 1), QRect(3, 0, 1, 1) } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CShapeMask::Rectangles(c.image, c.left, c.right), c.rectangles) << c.name;
}

} // namespace
