/*
 * Lays out a fixed-size dialog from coordinates given in units relative to its font, so the layout
 * scales with the text. The constructor sets the font and measures it, and all later conversions
 * use those measurements. Place then positions each control and records it, and FinishTabOrder,
 * called after the last Place, links the recorded controls in that order.
 */
#include "res/DialogLayout.h"

#include "res/resource.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>

#include <cmath>

CDialogLayout::CDialogLayout(QDialog *dialog, int pointSize, int width, int height)
    : m_pDialog(dialog), m_font(QApplication::font())
{
    m_font.setPointSize(pointSize);
    m_pDialog->setFont(m_font);
    const QFontMetricsF metrics(m_font);
    m_dBaseX = metrics.averageCharWidth();
    m_dBaseY = metrics.height();
    m_pDialog->setFixedSize(ToPixelsX(width), ToPixelsY(height));
}

int CDialogLayout::ToPixelsX(int units) const
{
    // With an average character width of 7 pixels, 10 units give 17.5, rounded to 18.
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
    // IDC_STATIC does not identify a single control, so those get no object name.
    if (id != IDC_STATIC)
        control->setObjectName(ObjectName(id));
    m_controls.push_back(control);
}

void CDialogLayout::FinishTabOrder()
{
    QWidget *previous = nullptr;
    for (QWidget *control : m_controls) {
        // Skipped controls do not break the chain: the next focusable one is linked to the last
        // focusable one.
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}
