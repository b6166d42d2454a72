/*
 * Supplies the file store and the picture codecs for two builds. With VT_CLI_HAVE_PLATFORM, the
 * store is the POSIX one, and PNG and OpenRaster go through Qt and the platform readers and
 * writers. Without it, a small standard-library store writes through a temporary file, and every
 * picture function returns false. Each CliFileStore returns one function-local static store, so
 * all commands in a run share the same instance.
 */
#include "app/cli/cli_io.h"

#ifdef VT_CLI_HAVE_PLATFORM
#include <QBuffer>
#include <QImage>

#include "platform/ora_file.h"
#include "platform/png_image.h"
#include "platform/posix_file_store.h"
#else
#include <filesystem>
#include <fstream>
#include <iterator>
#endif

namespace vt {

#ifdef VT_CLI_HAVE_PLATFORM

TFileStore& CliFileStore() {
  static TPosixFileStore store;
  return store;
}

// The QImage only borrows px's memory, with a row stride of width times four, so it is used only
// within this call. Format_RGB32 makes Qt ignore the top byte of each word.
bool EncodePNG(const TPX& px, std::vector<std::uint8_t>& out) {
  // Rows are contiguous top-down 0xAARRGGBB words; the A byte is not alpha.
  const QImage image(reinterpret_cast<const uchar*>(px.Row(0)), px.Width, px.Height, px.Width * 4,
                     QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The PNG is collected in memory through a QBuffer and copied out afterwards; if opening or
  // saving fails, out is left as it was.
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// OpenRaster failures take their text from OraReadReason, while PNG failures tell only TooLarge
// apart from everything else.
bool ImportPictureFile(const std::vector<std::uint8_t>& bytes, TImageFormat format, const std::string& name,
                       TDrawDocument& document, std::string& reason) {
  if (format == TImageFormat::OpenRaster) {
    const TOraRead read = ImportOpenRaster(document, bytes, name);
    if (read != TOraRead::Ok) reason = OraReadReason(read);
    return read == TOraRead::Ok;
  }
  const TPngRead read = ImportPNG(document, bytes, name);
  if (read != TPngRead::Ok)
    reason = read == TPngRead::TooLarge ? "the PNG picture is too large" : "not a valid PNG picture";
  return read == TPngRead::Ok;
}

bool EncodeOpenRasterFile(const TPaper& paper, std::vector<std::uint8_t>& out) {
  return EncodeOpenRaster(paper, out);
}

#else

namespace {

// Without the platform layer: a write to a file beside the target renamed over it.
class TPlainFileStore : public TFileStore {
 public:
  // The data goes to path + ".tmp" first and is then renamed over path, so the target is not
  // touched until the rename. The flush result is the only check on the write itself.
  bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes) override {
    const std::string temporary = path + ".tmp";
    {
      std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!f.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
  }
  // The size is checked before the file is opened, so an oversized file is refused without reading
  // it. A missing file fails through file_size's error code.
  bool ReadAll(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out) override {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > maxBytes) return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
  }
  bool Exists(const std::string& path) override {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  }
};

}  // namespace

TFileStore& CliFileStore() {
  static TPlainFileStore store;
  return store;
}

// Without the platform layer PNG output is impossible, and render reports it as "cannot encode".
bool EncodePNG(const TPX&, std::vector<std::uint8_t>&) { return false; }

bool ImportPictureFile(const std::vector<std::uint8_t>&, TImageFormat, const std::string&, TDrawDocument&,
                       std::string& reason) {
  reason = "this build reads no PNG or OpenRaster files";
  return false;
}

bool EncodeOpenRasterFile(const TPaper&, std::vector<std::uint8_t>&) { return false; }

#endif

}  // namespace vt
