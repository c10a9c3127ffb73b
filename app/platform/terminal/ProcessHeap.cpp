#include "platform/terminal/ProcessHeap.h"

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
