#include "app/MallocSettings.h"

#include <cstdlib>  // defines __GLIBC__ with glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ApplyMallocSettings() {
#if defined(__GLIBC__)
    // Blocks of 32 MiB and more get a mapping of their own; smaller ones come from the heap and
    // stay there once freed. glibc starts at 128 KiB and raises the threshold only after a block
    // that big has been freed, so until then the frame's big buffers (the GL driver's vertex and
    // instance uploads, the software rasteriser's scene and tile data, a frame read back for a
    // screenshot) are mapped and unmapped again, and their pages faulted in afresh at every use.
    // 32 MiB is the ceiling glibc's own rule reaches on 64-bit: fixed here from the first frame
    // on, and no longer moved by what a frame happens to free.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Free memory at the top of the heap goes back to the kernel only beyond 64 MiB: a frame that
    // frees its buffers and the next that asks for them again would otherwise shrink and regrow
    // the heap, faulting the same pages in every frame. Twice the mmap threshold, as glibc's rule
    // would have it.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // Each growth of the heap takes 16 MiB more than asked: loading a level grows it in a few
    // steps, not one system call per burst (about 300 brk calls at the ten-fold scene's start
    // before, 8 after), and a trim keeps that much at the top.
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    // Every thread allocates from the one heap. glibc would give each thread that allocates a
    // heap of its own (up to eight per core): the file decoders and atlas builders of a load, and
    // the GL driver's rasteriser threads, each leaving their freed blocks in memory there, where
    // no other thread's allocations take that room again (3 to 5 MB at the level's peak). Small
    // blocks come from each thread's cache without the heap's lock, and a frame allocates little.
    mallopt(M_ARENA_MAX, 1);
#endif
}
