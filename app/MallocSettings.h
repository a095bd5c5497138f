// The C heap's settings for the game, set once at start-up, before the first scene loads.
#pragma once

// Fixes glibc's mmap and trim thresholds and its top pad (see MallocSettings.cpp); does nothing
// with another C library. Sanitizer builds bring their own allocator, which ignores them.
void ApplyMallocSettings();
