/*
 * Releases pooled tiles first, so glibc's heap trim can return their pages too.
 */
#include "raster/freed_memory.h"

#include "raster/tile_pool.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vt {

void ReturnFreedMemory() {
  tile_pool::Release();
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace vt
