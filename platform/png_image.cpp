/*
 * Uses Qt's image codec for PNG: it encodes a TPX as an opaque RGB32 picture, reads only a
 * header's size, and decodes any PNG over a solid colour into an opaque TPX. Decoding reads the
 * size from the header first and refuses it before any pixels are allocated, then also caps Qt's
 * allocation. ImportPNG decodes over the new-paper colour and passes the result to
 * ImportDecodedPicture.
 */
#include "platform/png_image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "document/image_file.h"

namespace vt {

namespace {

// fromRawData does not copy, so the span must outlive the returned array and every buffer reading
// it.
QByteArray View(std::span<const std::uint8_t> bytes) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()));
}

// Both limits matter: 16384×16384 passes the side check but has 268435456 pixels, four times
// kMaxPngPixels, while 16384×4096 is exactly the limit and passes.
bool SizeAllowed(QSize size) {
  return size.isValid() && size.width() <= kMaxPngSide && size.height() <= kMaxPngSide &&
         static_cast<std::int64_t>(size.width()) * size.height() <= kMaxPngPixels;
}

}  // namespace

bool EncodePNGImage(const TPX& px, std::vector<std::uint8_t>& out) {
  const QImage image(reinterpret_cast<const uchar*>(px.Row(0)), px.Width, px.Height,
                     static_cast<qsizetype>(px.Width) * 4, QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

bool PNGSize(std::span<const std::uint8_t> bytes, std::int32_t& width, std::int32_t& height) {
  QByteArray data = View(bytes);
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer, "png");
  // The format is fixed as PNG, so bytes in another format fail instead of being decoded.
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return false;
  width = size.width();
  height = size.height();
  return true;
}

TPngRead DecodePNGOnto(std::span<const std::uint8_t> bytes, std::uint32_t under, TPX& out) {
  QByteArray data = View(bytes);
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return TPngRead::Unreadable;
  QImageReader reader(&buffer, "png");
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return TPngRead::Unreadable;
  if (!SizeAllowed(size)) return TPngRead::TooLarge;
  // 16-bit pictures decode at 8 bytes a pixel; the header check above bounds that.
  reader.setAllocationLimit(static_cast<int>(kMaxPngPixels * 8 / (1024 * 1024)));
  QImage image;
  // A decoded size that differs from the header's is treated as unreadable.
  if (!reader.read(&image) || image.size() != size) return TPngRead::Unreadable;
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return TPngRead::Unreadable;
  const std::uint32_t ur = (under >> 16) & 0xFF, ug = (under >> 8) & 0xFF, ub = under & 0xFF;
  out.SetSize(image.width(), image.height());
  for (std::int32_t y = 0; y < image.height(); ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    std::uint32_t* dst = out.Row(y);
    for (std::int32_t x = 0; x < image.width(); ++x) {
      const std::uint32_t p = src[x];
      const std::uint32_t a = p >> 24;
      // Example: c 200, a 128, u 255 gives (25600 + 32385 + 127) / 255 = 227; at a 255 the result
      // is exactly c.
      const auto mix = [a](std::uint32_t c, std::uint32_t u) { return (c * a + u * (255 - a) + 127) / 255; };
      dst[x] = 0xFF000000u | (mix((p >> 16) & 0xFF, ur) << 16) | (mix((p >> 8) & 0xFF, ug) << 8) |
               mix(p & 0xFF, ub);
    }
  }
  return TPngRead::Ok;
}

TPngRead ImportPNG(TDrawDocument& document, std::span<const std::uint8_t> bytes, const std::string& name) {
  TPX picture;
  const TPngRead read = DecodePNGOnto(bytes, kNewPaperColour, picture);
  if (read == TPngRead::Ok) ImportDecodedPicture(document, picture, name);
  return read;
}

}  // namespace vt
