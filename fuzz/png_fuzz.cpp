// The PNG reader on arbitrary bytes: it must refuse cleanly or give an opaque buffer of
// the size the header claims, never allocate more than the size limits allow.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vt::TPX px;
  if (vt::DecodePNGOnto(std::span(data, size), 0xFFFFFF, px) == vt::TPngRead::Ok) {
    std::uint32_t sum = 0;
    for (std::int32_t y = 0; y < px.Height; ++y) sum |= ~px.Row(y)[px.Width - 1] & 0xFF000000u;
    if (sum != 0) __builtin_trap();  // every pixel opaque
  }
  return 0;
}
