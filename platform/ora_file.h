#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <memory>

#include "document/draw_document.h"

namespace vt {

// OpenRaster: a zip holding "mimetype" (stored first, uncompressed), stack.xml, one PNG
// for each layer, the merged picture and a thumbnail.
//
// Written: the paper colour as a bottom layer of its own (marked as ours, so that other
// programs show the paper and we read it back as the paper colour), then every layer
// from the bottom up as an opaque PNG with its name, opacity, visibility and composite
// operation: multiply as svg:multiply, add as svg:plus, subtract as vellumtide:subtract
// and the unblended mode 3 as vellumtide:unblended (other programs draw those two as
// normal layers).
//
// Read: layers of any size and place are laid over the neutral colour of their mode
// (white for multiply, black for the others) on a paper of the image's size; operations
// other than ours and svg:plus become multiply, the standard layer. A refused file
// leaves the document untouched.

enum class TOraRead { Ok, NotOpenRaster, Damaged, TooLarge, UnsafePath, TooManyLayers };

// What an archive may hold before it is refused; tests lower them.
struct TOraLimits {
  std::size_t maxEntryBytes = 256u * 1024 * 1024;   // one part, uncompressed
  std::size_t maxTotalBytes = 1024u * 1024 * 1024;  // all parts read, uncompressed
  std::size_t maxStackBytes = 1024u * 1024;         // stack.xml
  std::int64_t maxEntries = 4096;
};

// The largest OpenRaster file read.
inline constexpr std::size_t kMaxOraFileBytes = 1024u * 1024 * 1024;

bool EncodeOpenRaster(const TPaper& paper, std::vector<std::uint8_t>& out);

// A decoded archive: the paper's size and its layers, built apart from any document so
// that the slow part can run away from the window's thread.
struct TOraPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::unique_ptr<TLayerMng> layers;
};
TOraRead ReadOpenRaster(std::span<const std::uint8_t> bytes, TOraPicture& picture,
                        const TOraLimits& limits = {});
// Makes the picture a new paper named `name`, as a picture import does: the history
// restarts with the paper's size and export is blocked. The picture's layers move in.
void ApplyOpenRaster(TDrawDocument& document, TOraPicture& picture, const std::string& name);

// Both steps at once; a refused file leaves the document untouched.
TOraRead ImportOpenRaster(TDrawDocument& document, std::span<const std::uint8_t> bytes,
                          const std::string& name, const TOraLimits& limits = {});

// A one-line English reason for the command-line tool.
const char* OraReadReason(TOraRead result);

}  // namespace vt
