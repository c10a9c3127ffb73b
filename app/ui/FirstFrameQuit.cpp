#include "ui/FirstFrameQuit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

bool FirstFrameQuit::requested()
{
    return qEnvironmentVariableIntValue(kVariable) != 0;
}

void FirstFrameQuit::install(QWidget& window)
{
    window.installEventFilter(new FirstFrameQuit(window));
}

FirstFrameQuit::FirstFrameQuit(QWidget& window) : QObject(&window) {}

bool FirstFrameQuit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_seen) {
        m_seen = true;
        // The filter runs before the window paints: the queued call runs once this repaint,
        // children and flush to the screen included, has finished.
        QMetaObject::invokeMethod(
            this,
            [] {
                std::printf("%s\n", kLine);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
