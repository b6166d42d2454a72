#pragma once

#include <cstdint>
#include <vector>

#include <string>

#include "document/draw_document.h"
#include "document/file_store.h"
#include "document/image_file.h"
#include "raster/px.h"

namespace vt {

// The files the command-line tool reads and writes: durable POSIX writes in the Qt build,
// plain standard-library files without it.
TFileStore& CliFileStore();

// The buffer's colours as a PNG; false when the build has no PNG writer.
bool EncodePNG(const TPX& px, std::vector<std::uint8_t>& out);

// PNG and OpenRaster input into a new paper; false with a one-line reason, also when the
// build has no reader for them.
bool ImportPictureFile(const std::vector<std::uint8_t>& bytes, TImageFormat format, const std::string& name,
                       TDrawDocument& document, std::string& reason);
// The paper as an OpenRaster archive; false when the build has no writer.
bool EncodeOpenRasterFile(const TPaper& paper, std::vector<std::uint8_t>& out);

}  // namespace vt
