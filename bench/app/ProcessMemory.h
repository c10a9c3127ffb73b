#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// Memory figures of running processes as the kernel reports them, in KiB.
namespace ProcessMemory {

// The "VmRSS:" line of /proc/PID/status (resident memory, shared pages counted in full).
qint64 residentKib(pid_t pid);
// The resident memory's parts: "RssAnon:" (heaps, stacks, images: what the program made) and
// "RssFile:" (pages of its libraries and mapped files, which the system can drop and read again).
qint64 residentAnonymousKib(pid_t pid);
qint64 residentFileKib(pid_t pid);
// The "Pss:" line of /proc/PID/smaps_rollup (shared pages divided among their users), which is
// what a group of processes costs together.
qint64 proportionalKib(pid_t pid);
// The process and everything it started, directly or not.
QList<pid_t> withDescendants(pid_t pid);
// This process's malloc heap, all arenas: what is allocated, and what is free but still held
// (not given back to the system).
struct Heap {
    qint64 inUseKib = 0;
    qint64 heldFreeKib = 0;
    int arenas = 0; // from malloc_info
};
Heap ownHeap();
// The name the kernel gives the process (/proc/PID/comm).
QString commandName(pid_t pid);

} // namespace ProcessMemory
