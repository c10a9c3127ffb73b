#pragma once

#include <QPointer>
#include <QWidget>

class DashboardLayout;

// The handle of the dashboard frame, made by the window and handed to the frame and to its side
// menu. The menu closes the drawer through it without holding the frame itself; while no
// dashboard frame is shown (signed out) it leads nowhere.
class FrameKey {
public:
    DashboardLayout* currentState() const;
    void attach(DashboardLayout* frame);

private:
    QPointer<QWidget> m_frame;
};
