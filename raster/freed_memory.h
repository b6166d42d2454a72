#pragma once

namespace vt {

// Hands memory that is free but still held back to the system: the tile pool's spare
// tiles and the free pages inside the allocator's heap. Tiles are small allocations, so
// after a paper shrinks the heap would otherwise keep the pages of every tile the larger
// paper had, and a replay that grows and shrinks the paper would hold its largest size
// for good. Called after changes of the paper size, which are rare.
void ReturnFreedMemory();

}  // namespace vt
