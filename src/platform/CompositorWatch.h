// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;
struct _XDisplay;

// Whether a compositing manager runs on the X display: one owns the selection
// _NET_WM_CM_S<screen> for as long as it runs. Followed through XFixes' selection events on a
// connection of its own, so nothing is asked of the X server while the owner stays.
class CCompositorWatch : public QObject
{
    Q_OBJECT

public:
    // On the display Qt runs on, or $DISPLAY. Where no X display answers, compositing counts as
    // running: the windows are then left as they are.
    CCompositorWatch();
    ~CCompositorWatch() override;

    bool IsCompositing() const { return m_bCompositing; }

signals:
    void CompositingChanged(bool compositing);

private:
    void ReadEvents();

    _XDisplay *m_pDisplay = nullptr;
    unsigned long m_selection = 0;
    int m_nEventBase = 0;
    bool m_bCompositing = true;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
};
