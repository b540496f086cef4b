// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>

#include <vector>

// Where a frame has pixels: the rectangles that cover every pixel whose alpha is not 0, for a
// window shape that lets what is below show through everywhere else.
class CShapeMask
{
public:
    // Columns [left, right) of a 32-bit image with alpha in the top byte; the rest counts as
    // clear. Each run of pixels in a row is a rectangle, and rows with the same runs share theirs,
    // so the list is sorted by y, then x, in bands of equal height, as X's YXBanded order wants.
    static std::vector<QRect> Rectangles(const QImage &image, int left, int right);
};
