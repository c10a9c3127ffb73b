#pragma once

#include <QPointer>
#include <QWidget>

class DashboardLayout;

// The handle of the dashboard frame, made by the window and handed to the frame and to its side
// menu. The menu closes the drawer through it without holding the frame itself; while no
// dashboard frame is shown (signed out) it leads nowhere. The frame never detaches itself: the
// guarded pointer clears when it goes, and the key (a member of the window) is already gone when
// the window's children are destroyed.
class FrameKey {
public:
    DashboardLayout* currentState() const;
    void attach(DashboardLayout* frame);

private:
    QPointer<QWidget> m_frame;
};
