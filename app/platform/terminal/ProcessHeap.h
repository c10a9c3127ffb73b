#pragma once

// How the process's malloc heap is run, so that memory a terminal session used comes back.
//
// A flood of output travels in large buffers made on a connection's worker thread and freed on
// the UI thread. With glibc's default, the first large buffer freed raises the size from which
// blocks get pages of their own, so later ones are carved out of the worker thread's arena and,
// once freed, stay there: tens of megabytes held for nothing after a few busy tabs, more after
// each open-print-close cycle. A fixed threshold keeps every large buffer in pages of its own,
// given back the moment it is freed. What a closed session frees in the arenas is given back by
// releaseFreePages().
class ProcessHeap {
public:
    // Blocks from this size on get pages of their own (glibc's starting value, kept fixed).
    static constexpr int ownPagesFrom = 128 * 1024;

    // Before any connection starts (it only changes how later blocks are placed).
    static void configure();
    // Gives the free pages of every arena back to the system.
    static void releaseFreePages();
    // The same, once things have settled: half a second after the last call (from the UI thread).
    // A closing session frees its parts over a few hundred milliseconds (the connection on its
    // thread, then the emulator and its scrollback with the tab), and several tabs often close
    // together: pages given back before the last of them is freed would stay with the process.
    static void releaseFreePagesSoon();
};
