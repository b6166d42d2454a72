/*
 * Implements render. SplitArgs separates --scale and --quality from INPUT and OUTPUT, both options
 * are range-checked, and the output kind comes from OUTPUT's extension. The input is then loaded
 * behind a progress line, with event files replayed at the scale. Encode turns the paper's
 * composite into BMP, JPEG or PNG bytes, or the whole paper into OpenRaster, and the bytes are
 * written through the shared file store. Argument errors return kExitUsage with the help; load,
 * encode and write failures return kExitFailed.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/cli_commands.h"
#include "app/cli/cli_input.h"
#include "app/cli/cli_io.h"
#include "app/cli/cli_progress.h"
#include "raster/bmp_codec.h"
#include "raster/jpeg_codec.h"

namespace vt {

namespace {

// Replays cannot go beyond this factor: coordinates and sizes must stay in range after
// scaling, and the paper is limited anyway.
constexpr double kMaxScale = 16.0;

// strtod must consume the whole text, and NaN, infinities, zero, negatives and values above 16 are
// refused, e.g. "2.5" passes while "2x" and "0" fail.
bool ParseScale(const std::string& text, float& scale) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v) || v <= 0.0 || v > kMaxScale) return false;
  scale = static_cast<float>(v);
  return true;
}

// from_chars must consume the whole text, and the value must lie from 1 to 100: "80" passes, while
// "+80", "80%" and "0" fail.
bool ParseQuality(const std::string& text, std::uint8_t& quality) {
  int v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || v < 1 || v > 100) return false;
  quality = static_cast<std::uint8_t>(v);
  return true;
}

enum class TOutput { Unknown, Bmp, Jpeg, Png, OpenRaster };

// Only these four formats can be written by render; every other format, the native and event files
// included, maps to Unknown.
TOutput OutputOf(const std::string& path) {
  const TImageFormat f = ImageFormatOf(path);
  if (f == TImageFormat::Bmp) return TOutput::Bmp;
  if (f == TImageFormat::Jpeg) return TOutput::Jpeg;
  if (f == TImageFormat::Png) return TOutput::Png;
  if (f == TImageFormat::OpenRaster) return TOutput::OpenRaster;
  return TOutput::Unknown;
}

int Usage(std::ostream& err, const std::string& reason) {
  err << "vellumtide-cli render: " << reason << "\n";
  PrintUsage(err);
  return kExitUsage;
}

// BMP encoding cannot fail here. JPEG, PNG and OpenRaster can report failure, and PNG and
// OpenRaster always do in a build without the platform layer.
bool Encode(const TPaper& paper, TOutput kind, std::uint8_t quality, std::vector<std::uint8_t>& bytes) {
  const TPX& composite = paper.Composite;
  switch (kind) {
    case TOutput::Bmp:
      bytes = EncodeBMP(composite);
      return true;
    case TOutput::Jpeg:
      return EncodeJPEG(composite, quality, bytes);
    case TOutput::Png:
      return EncodePNG(composite, bytes);
    case TOutput::OpenRaster:
      return EncodeOpenRasterFile(paper, bytes);
    case TOutput::Unknown:
      break;
  }
  return false;
}

}  // namespace

int RunRender(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  std::string reason;
  if (!SplitArgs(args, {"--scale", "--quality"}, {}, positional, options, reason)) return Usage(err, reason);
  if (positional.size() != 2) return Usage(err, "expects INPUT and OUTPUT");
  const std::string& input = positional[0];
  const std::string& output = positional[1];
  float scale = 1.0f;
  std::uint8_t quality = 80;
  if (options.count("--scale") && !ParseScale(options["--scale"], scale))
    return Usage(err, "--scale wants a number above 0 and at most 16");
  if (options.count("--quality") && !ParseQuality(options["--quality"], quality))
    return Usage(err, "--quality wants a whole number from 1 to 100");
  const TOutput kind = OutputOf(output);
  if (kind == TOutput::Unknown) return Usage(err, "OUTPUT must end in .bmp, .jpg, .jpeg, .png or .ora");
  // --scale with a picture or native input is a usage error. An input with an unrecognised
  // extension passes this check, so LoadCliInput reports it as a bad input with kExitFailed.
  if (options.count("--scale") && ImageFormatOf(input) != TImageFormat::EventFile &&
      ImageFormatOf(input) != TImageFormat::Unknown)
    return Usage(err, "--scale applies to event files only");

  TCliInput in;
  TProgressLine progress(err, "render");
  // The line starts at 0% before the file is read, because only event replays report further
  // progress.
  progress.Show("reading", 0);
  const bool loaded = LoadCliInput(input, scale, in, reason, true,
                                   [&](std::int32_t percent) { progress.Show("reading", percent); });
  // Ending the line first keeps the error message off the progress line.
  progress.Finish();
  if (!loaded) {
    err << "vellumtide-cli: " << input << ": " << reason << "\n";
    return kExitFailed;
  }
  progress.Show("writing", 0);
  std::vector<std::uint8_t> bytes;
  const bool encoded = Encode(in.document->Paper, kind, quality, bytes);
  // Encoding reports no intermediate steps, so the writing line goes straight from 0 to 100.
  progress.Show("writing", 100);
  progress.Finish();
  if (!encoded) {
    err << "vellumtide-cli: cannot encode " << output << "\n";
    return kExitFailed;
  }
  // quality is used only for JPEG, and the file is written only after the progress line is closed.
  if (!CliFileStore().WriteDurably(output, bytes)) {
    err << "vellumtide-cli: cannot write " << output << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace vt
