// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QDialog;
class QLabel;
class QWidget;

// Lays a QDialog out at the positions of its layout, given in dialog units: one horizontal unit
// is a quarter of the dialog font's average character width (at least half a full-width
// character), one vertical unit an eighth of its line height. Controls are added in the layout's order, which is also their tab order.
class CDialogLayout
{
public:
    // pointSize is the layout's font size; the family is the application's default.
    CDialogLayout(QDialog *dialog, int pointSize, int width, int height);

    QRect ToPixels(int x, int y, int width, int height) const;
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;

    // Parents control to the dialog, places it and names it "id" + id (none for IDC_STATIC).
    template <class TControl>
    TControl *Add(TControl *control, int id, int x, int y, int width, int height)
    {
        Place(control, id, x, y, width, height);
        return control;
    }

    // Chains the tab order of the focusable controls in the order they were added.
    void FinishTabOrder();

    static QString ObjectName(int id);

    // Shrinks the label's font until its text fits its box; done for every label added (call it
    // again after turning word wrap on).
    static void FitText(QLabel *label);

private:
    void Place(QWidget *control, int id, int x, int y, int width, int height);

    QDialog *m_pDialog;
    QFont m_font;
    double m_dBaseX = 0;
    double m_dBaseY = 0;
    std::vector<QWidget *> m_controls;
};
