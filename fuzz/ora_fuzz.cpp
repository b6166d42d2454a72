// The OpenRaster reader on arbitrary bytes: it must refuse cleanly (and leave the
// document as it was) or build a paper within the program's limits.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ora_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vt::TDrawDocument doc;
  // Small limits keep each run quick; the checks are the same at any size.
  vt::TOraLimits limits;
  limits.maxEntryBytes = 4u * 1024 * 1024;
  limits.maxTotalBytes = 16u * 1024 * 1024;
  if (vt::ImportOpenRaster(doc, std::span(data, size), "fuzz.ora", limits) == vt::TOraRead::Ok) {
    const vt::TPaper& paper = doc.Paper;
    if (paper.Width() < 1 || paper.Width() > vt::TPaper::MaxSide || paper.Height() < 1 ||
        paper.Height() > vt::TPaper::MaxSide || paper.LayerManager->TopIndex >= vt::TLayerMng::MaxLayers)
      __builtin_trap();
  }
  return 0;
}
