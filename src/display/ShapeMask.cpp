// SPDX-License-Identifier: MIT
#include "display/ShapeMask.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Scans the columns row by row, turning each run of pixels that are not clear into a rectangle one
// pixel high. A finished row is compared with the band above and either folded into it or made the
// start of a new band. Pixels are read as whole 32-bit words, so the image must have that depth.
std::vector<QRect> CShapeMask::Rectangles(const QImage &image, int left, int right)
{
    left = std::max(left, 0);
    right = std::min(right, image.width());
    std::vector<QRect> rectangles;
    // The runs of the band the row before began; a row with the same runs only makes it higher.
    std::size_t bandStart = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
        const std::size_t rowStart = rectangles.size();
        for (int x = left; x < right;) {
            if ((row[x] >> 24) == 0) {
                ++x;
                continue;
            }
            const int runLeft = x;
            while (x < right && (row[x] >> 24) != 0)
                ++x;
            rectangles.emplace_back(runLeft, y, x - runLeft, 1);
        }
        const std::size_t runs = rectangles.size() - rowStart;
        // The counts are compared first, as std::equal takes the second range to be as long as the
        // first. A clear row has no runs and so ends the band.
        const bool sameAsBand = runs > 0 && rowStart - bandStart == runs
            && std::equal(rectangles.begin() + static_cast<std::ptrdiff_t>(bandStart),
                rectangles.begin() + static_cast<std::ptrdiff_t>(rowStart),
                rectangles.begin() + static_cast<std::ptrdiff_t>(rowStart),
                [](const QRect &above, const QRect &here) {
                    return above.left() == here.left() && above.right() == here.right();
                });
        if (sameAsBand) {
            rectangles.resize(rowStart);
            // QRect's bottom is inclusive: a band begun at y 4 that still matches at y 6 is 3
            // high.
            for (std::size_t i = bandStart; i < rowStart; ++i)
                rectangles[i].setBottom(y);
        } else {
            bandStart = rowStart;
        }
    }
    return rectangles;
}
