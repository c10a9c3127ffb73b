/*
 * Remembers the last attached frame through a guarded pointer, which reads null once it is
 * destroyed.
 */
#include "ui/layouts/dashboard/FrameKey.h"

#include "ui/layouts/dashboard/DashboardLayout.h"

DashboardLayout* FrameKey::currentState() const
{
    return static_cast<DashboardLayout*>(m_frame.data());
}

void FrameKey::attach(DashboardLayout* frame)
{
    m_frame = frame;
}
