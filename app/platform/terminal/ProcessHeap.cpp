/*
 * Tunes glibc's malloc and returns free heap memory to the system, at once or after a pause;
 * without glibc the memory calls compile to nothing.
 */
#include "platform/terminal/ProcessHeap.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ProcessHeap::configure()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, ownPagesFrom);
#endif
}

void ProcessHeap::releaseFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void ProcessHeap::releaseFreePagesSoon()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        releaseFreePages();
        return;
    }
    // Becomes null when the application deletes its timer, so a later application gets a new one.
    static QPointer<QTimer> settled;
    if (!settled) {
        settled = new QTimer(app);
        settled->setSingleShot(true);
        settled->setInterval(500);
        QObject::connect(settled, &QTimer::timeout, &ProcessHeap::releaseFreePages);
    }
    // Restarts a running wait, so calls less than 500 ms apart end in one trim.
    settled->start();
}
