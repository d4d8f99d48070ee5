// XXH3 through libxxhash's processor dispatch, followed by vzeroupper: the dispatch's
// 256- and 512-bit code leaves the upper halves of the vector registers in use, and until
// they are cleared every SSE instruction after it (the drawing, zlib, the frame step) waits.

#include "platform/hash.h"

#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif
#include <xxhash.h>

void clearUpperVectorState()
{
#if defined(__x86_64__)
    // Only a processor with AVX has upper halves (and the instruction).
    if (__builtin_cpu_supports("avx")) {
        asm volatile("vzeroupper" ::: "memory");
    }
#endif
}

uint64_t hashBytes(const void* data, std::size_t size)
{
#if defined(__x86_64__)
    const uint64_t hash = XXH3_64bits_dispatch(data, size);
    clearUpperVectorState();
    return hash;
#else
    return XXH3_64bits(data, size);
#endif
}
