// SPDX-License-Identifier: MIT
#include "ui/DialogLayout.h"

#include "platform/FontSubstitutes.h"
#include "ui/resource.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// The texts are Japanese: measure and draw with a family that has their glyphs, else a fallback
// font with other metrics would draw them and cut them off.
QFont DialogFont(int pointSize)
{
    QFont font = QApplication::font();
    const QStringList preferred = QStringList { font.family() } + SubstituteFontFamilies();
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString &family : preferred) {
        if (japanese.contains(family)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPointSize(pointSize);
    return font;
}

} // namespace

CDialogLayout::CDialogLayout(QDialog *dialog, int pointSize, int width, int height)
    : m_pDialog(dialog), m_font(DialogFont(pointSize))
{
    m_pDialog->setFont(m_font);
    const QFontMetricsF metrics(m_font);
    // The layouts were made for a font whose full-width characters are two average characters
    // wide; a font with narrower Latin letters would otherwise cut the Japanese texts.
    m_dBaseX = std::max(metrics.averageCharWidth(),
                        metrics.horizontalAdvance(QChar(0x3042)) / 2.0);
    m_dBaseY = metrics.height();
    m_pDialog->setFixedSize(ToPixelsX(width), ToPixelsY(height));
}

int CDialogLayout::ToPixelsX(int units) const
{
    return static_cast<int>(std::lround(units * m_dBaseX / 4.0));
}

int CDialogLayout::ToPixelsY(int units) const
{
    return static_cast<int>(std::lround(units * m_dBaseY / 8.0));
}

QRect CDialogLayout::ToPixels(int x, int y, int width, int height) const
{
    const int left = ToPixelsX(x);
    const int top = ToPixelsY(y);
    // Edges are converted, not sizes, so neighbouring controls never overlap by rounding.
    return QRect(left, top, ToPixelsX(x + width) - left, ToPixelsY(y + height) - top);
}

QString CDialogLayout::ObjectName(int id)
{
    return QStringLiteral("id%1").arg(id);
}

void CDialogLayout::Place(QWidget *control, int id, int x, int y, int width, int height)
{
    control->setParent(m_pDialog);
    control->setGeometry(ToPixels(x, y, width, height));
    if (auto *label = qobject_cast<QLabel *>(control))
        FitText(label);
    if (id != IDC_STATIC)
        control->setObjectName(ObjectName(id));
    m_controls.push_back(control);
}

void CDialogLayout::FitText(QLabel *label)
{
    const auto overflows = [label] {
        if (label->wordWrap())
            return label->heightForWidth(label->width()) > label->height();
        const QSize needed = label->sizeHint();
        return needed.width() > label->width() || needed.height() > label->height() + 2;
    };
    // Fonts here may run wider or taller than the one the layouts were made for.
    for (QFont font = label->font(); font.pointSizeF() > 6 && overflows();) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
}

void CDialogLayout::FinishTabOrder()
{
    QWidget *previous = nullptr;
    for (QWidget *control : m_controls) {
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}
