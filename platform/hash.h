#pragma once
// 64-bit XXH3 of a run of bytes on the widest vector unit the processor has. The value is
// the same on every path (and equals XXH3_64bits); the call leaves the vector registers'
// upper halves clean, so the SSE code that runs after it pays no state-transition penalty.

#include <cstddef>
#include <cstdint>

// XXH3 (64 bits, no seed) of size bytes at data, with clean upper vector state afterwards.
uint64_t hashBytes(const void* data, std::size_t size);
// Clears the upper halves of the vector registers (vzeroupper) on a processor that has
// them; call it after code that may run 256- or 512-bit instructions and not clear them.
void clearUpperVectorState();
