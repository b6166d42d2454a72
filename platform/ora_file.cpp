/*
 * Converts between a paper and an OpenRaster zip held wholly in memory. Writing gathers every part
 * as named byte buffers (mimetype first, then stack.xml, one PNG per layer, the paper colour, the
 * merged picture and a thumbnail) and zips them into one buffer. Reading opens the archive with
 * TZipReader, which refuses unsafe names and counts every inflated byte against the limits. It
 * then checks the mimetype, parses stack.xml into a flat list of layer descriptions and decodes
 * each layer PNG into a new layer manager. ReadOpenRaster builds the picture apart from any
 * document, and ApplyOpenRaster then moves it into one.
 */
#include "platform/ora_file.h"

#include <zip.h>

#include <QByteArray>
#include <QImage>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <utility>

#include "document/image_file.h"
#include "platform/png_image.h"

namespace vt {

namespace {

// Written as the mimetype part, and compared with a read archive's mimetype once trailing white
// space is trimmed.
constexpr const char* kMimeType = "image/openraster";
// Declared with the prefix "vellumtide". The reader matches that prefix literally, because
// namespace processing is off while parsing.
constexpr const char* kOurNamespace = "urn:vellumtide:openraster";
// The thumbnail's longer side; pictures already within it keep their size.
constexpr std::int32_t kThumbnailSide = 256;
// Layer offsets beyond this only move a layer further off the paper; clamping them keeps
// the placement arithmetic far from overflow.
constexpr int kMaxOffset = 1 << 20;
// Nested stacks deeper than this are no picture anyone drew.
constexpr std::size_t kMaxStackDepth = 64;

// ---- Names inside the archive ----------------------------------------------------------

// A relative path that stays inside the archive: no root, no drive, no backslash and no
// ".." part. Nothing is ever extracted to disk, but a file naming such paths is refused
// as hostile rather than guessed at.
bool SafePath(const std::string& path) {
  if (path.empty() || path.size() > 1024 || path.front() == '/') return false;
  // A colon also rules out drive letters such as "C:".
  if (path.find('\\') != std::string::npos || path.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  // Walks each part between slashes, including the empty one after a trailing slash. Only a part
  // that is exactly ".." fails, so "..a" and "a.." pass while "data/../x.png" is refused.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Strips every leading "./", so "././data/a.png" becomes "data/a.png", the form zip_name_locate
// must find.
std::string WithoutDotSlash(std::string path) {
  while (path.rfind("./", 0) == 0) path.erase(0, 2);
  return path;
}

// ---- Reading the archive ----------------------------------------------------------------

class TZipReader {
 public:
  // Keeps a reference to the limits, so they must outlive the reader.
  explicit TZipReader(const TOraLimits& limits) : limits_(limits) {}
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;
  // zip_discard closes without writing anything back; the archive is only read.
  ~TZipReader() {
    if (zip_) zip_discard(zip_);
  }

  TOraRead Open(std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0, libzip neither copies nor frees the bytes, so `bytes` must stay alive as long
    // as the reader.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) {
      // ZIP_CHECKCONS asks libzip for extra consistency checks. If opening fails, the source is
      // still ours and is freed here; on success the archive owns it.
      zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
      if (!zip_) zip_source_free(source);
    }
    zip_error_fini(&error);
    // Bytes that libzip cannot open as an archive count as not OpenRaster rather than damaged.
    if (!zip_) return TOraRead::NotOpenRaster;
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    if (count < 0) return TOraRead::Damaged;
    if (count > limits_.maxEntries) return TOraRead::TooLarge;
    // Every name is checked up front, so one unsafe entry refuses the whole file even if stack.xml
    // never names it.
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0);
      if (!name) return TOraRead::Damaged;
      if (!SafePath(name)) return TOraRead::UnsafePath;
    }
    return TOraRead::Ok;
  }

  // The whole part, of at most `maxBytes` and within what is left of the total.
  TOraRead Read(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
    // A missing part counts as damage.
    if (index < 0) return TOraRead::Damaged;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return TOraRead::Damaged;
    // total_ never exceeds maxTotalBytes, so the subtraction cannot wrap. Example with a total
    // limit of 1024: after 600 bytes have been read, a 500-byte part is refused because 500 > 424.
    // A part read twice counts twice.
    if (st.size > maxBytes || st.size > limits_.maxTotalBytes - total_) return TOraRead::TooLarge;
    total_ += st.size;
    // The buffer is sized from the checked claim, so memory is bounded before any inflating.
    out.resize(static_cast<std::size_t>(st.size));
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file) return TOraRead::Damaged;
    std::size_t got = 0;
    while (got < out.size()) {
      const zip_int64_t n = zip_fread(file, out.data() + got, out.size() - got);
      // zip_fread returns -1 on error and 0 at the end; either one leaves got short, which is
      // reported as damage below.
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // The stored size is what the part claims: more data behind it, or less, is damage
    // (and never more than one byte beyond the claim is inflated).
    std::uint8_t extra = 0;
    // Tried only when the claimed size was filled; one more byte means the entry inflates past its
    // claim.
    const bool longer = got == out.size() && zip_fread(file, &extra, 1) != 0;
    // zip_fclose also reports errors met while reading.
    const bool closed = zip_fclose(file) == 0;
    return got == out.size() && !longer && closed ? TOraRead::Ok : TOraRead::Damaged;
  }

 private:
  const TOraLimits& limits_;
  zip_t* zip_ = nullptr;
  // Uncompressed bytes accepted so far, summed over every Read call.
  std::uint64_t total_ = 0;
};

// ---- stack.xml --------------------------------------------------------------------------

struct TOraLayerInfo {
  // Part name with any leading "./" removed; ReadOpenRaster checks it with SafePath before it is
  // read.
  std::string src;
  // Offsets, opacity and visibility already include those of every enclosing stack.
  int x = 0;
  int y = 0;
  double opacity = 1.0;
  bool visible = true;
  // 0 multiply, 1 add, 2 subtract, 3 unblended, as mapped by ModeOf.
  std::int32_t mode = 0;
  // Set only by vellumtide:paper="true". Such a layer supplies the paper colour and never becomes
  // a layer.
  bool paper = false;
};

struct TOraStack {
  int width = 0;
  int height = 0;
  std::vector<TOraLayerInfo> layers;  // in file order: the top first
};

// Unknown operations, svg:src-over and svg:multiply all give 0, so the normal layers of other
// programs load as multiply.
std::int32_t ModeOf(QStringView op) {
  if (op == u"svg:plus" || op == u"svg:add") return 1;
  if (op == u"vellumtide:subtract") return 2;
  if (op == u"vellumtide:unblended") return 3;
  return 0;
}

// Inverse of ModeOf for modes 1 to 3. Any other value is written as svg:multiply, which ModeOf
// reads back as 0.
const char* OperationOf(std::int32_t mode) {
  switch (mode) {
    case 1:
      return "svg:plus";
    case 2:
      return "vellumtide:subtract";
    case 3:
      return "vellumtide:unblended";
    default:
      return "svg:multiply";
  }
}

// A missing or non-numeric attribute gives 0. Values are clamped to ±kMaxOffset, so summing a few
// of them stays far from int overflow.
int IntAttribute(const QXmlStreamAttributes& attributes, const char* name) {
  bool ok = false;
  const int v = attributes.value(QLatin1String(name)).toInt(&ok);
  return ok ? std::clamp(v, -kMaxOffset, kMaxOffset) : 0;
}

// A missing, unreadable, NaN or infinite opacity means fully opaque; anything else is clamped into
// 0 to 1, so "1.5" reads as 1.
double OpacityAttribute(const QXmlStreamAttributes& attributes) {
  if (!attributes.hasAttribute(QLatin1String("opacity"))) return 1.0;
  bool ok = false;
  const double v = attributes.value(QLatin1String("opacity")).toDouble(&ok);
  return ok && std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
}

// Only the exact value "hidden" hides; a missing attribute means visible.
bool VisibleAttribute(const QXmlStreamAttributes& attributes) {
  return attributes.value(QLatin1String("visibility")) != u"hidden";
}

// Nested stacks pass their offset, opacity and visibility on to the layers inside them.
struct TStackFrame {
  int x = 0;
  int y = 0;
  double opacity = 1.0;
  bool visible = true;
};

TOraRead ParseStack(const std::vector<std::uint8_t>& xml, TOraStack& stack) {
  QXmlStreamReader reader(
      QByteArray::fromRawData(reinterpret_cast<const char*>(xml.data()), static_cast<qsizetype>(xml.size())));
  // Qualified names as written: prefixes other programs use need not be declared to us.
  reader.setNamespaceProcessing(false);
  std::vector<TStackFrame> frames;
  bool seenImage = false;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    // The emptiness check keeps a stray end tag from popping an empty vector.
    if (token == QXmlStreamReader::EndElement && reader.qualifiedName() == u"stack" && !frames.empty()) {
      frames.pop_back();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    const QStringView name = reader.qualifiedName();
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!seenImage) {
      // The first element must be image; any other root is damage.
      if (name != u"image") return TOraRead::Damaged;
      seenImage = true;
      bool okW = false, okH = false;
      stack.width = attributes.value(QLatin1String("w")).toInt(&okW);
      stack.height = attributes.value(QLatin1String("h")).toInt(&okH);
      if (!okW || !okH || stack.width <= 0 || stack.height <= 0) {
        // A number too long for an int is an absurd size, not a damaged file.
        const bool huge = attributes.value(QLatin1String("w")).toLongLong() > TPaper::MaxSide ||
                          attributes.value(QLatin1String("h")).toLongLong() > TPaper::MaxSide;
        return huge ? TOraRead::TooLarge : TOraRead::Damaged;
      }
      continue;
    }
    // Elements outside every stack get no offset, full opacity and visibility.
    const TStackFrame parent = frames.empty() ? TStackFrame{} : frames.back();
    if (name == u"stack") {
      if (frames.size() >= kMaxStackDepth) return TOraRead::Damaged;
      frames.push_back({parent.x + IntAttribute(attributes, "x"), parent.y + IntAttribute(attributes, "y"),
                        parent.opacity * OpacityAttribute(attributes),
                        parent.visible && VisibleAttribute(attributes)});
    } else if (name == u"layer") {
      // Stops early, so a file with an enormous layer list is refused before all of it is parsed.
      // The exact count, without paper layers, is checked in ReadOpenRaster.
      if (stack.layers.size() > static_cast<std::size_t>(TLayerMng::MaxLayers) + 1)
        return TOraRead::TooManyLayers;
      TOraLayerInfo layer;
      layer.src = WithoutDotSlash(attributes.value(QLatin1String("src")).toString().toStdString());
      // Clamped again after adding the parent's offset, which can itself reach kMaxOffset.
      layer.x = std::clamp(parent.x + IntAttribute(attributes, "x"), -kMaxOffset, kMaxOffset);
      layer.y = std::clamp(parent.y + IntAttribute(attributes, "y"), -kMaxOffset, kMaxOffset);
      layer.opacity = parent.opacity * OpacityAttribute(attributes);
      layer.visible = parent.visible && VisibleAttribute(attributes);
      layer.mode = ModeOf(attributes.value(QLatin1String("composite-op")));
      layer.paper = attributes.value(QLatin1String("vellumtide:paper")) == u"true";
      stack.layers.push_back(std::move(layer));
      // Skips the layer's children, so nothing nested inside it is read as a layer.
      reader.skipCurrentElement();
    } else {
      // Text, filters and elements of other programs carry nothing we can show.
      reader.skipCurrentElement();
    }
  }
  // Malformed XML ends the loop with an error set, and a file without an image element never sets
  // seenImage; both are damage.
  if (reader.hasError() || !seenImage) return TOraRead::Damaged;
  return TOraRead::Ok;
}

// ---- Building the layers ----------------------------------------------------------------

// The decoded layer laid on a paper-sized buffer of the neutral colour at its offset.
void Place(const TPX& picture, int x, int y, TPX& full) {
  // Copies only where the picture overlaps the paper. Example: a 100×50 picture at x -10, y 5 on
  // an 80×80 paper fills rows 5 to 54, each with 80 pixels taken from the picture's column 10
  // onward.
  const int left = std::max(0, x), top = std::max(0, y);
  const int right = std::min(full.Width, x + picture.Width),
            bottom = std::min(full.Height, y + picture.Height);
  for (int row = top; row < bottom; ++row) {
    std::memcpy(full.Row(row) + left, picture.Row(row - y) + (left - x),
                static_cast<std::size_t>(right - left) * 4);
  }
}

// Every PNG failure other than a size refusal reads as a damaged archive.
TOraRead ToOra(TPngRead read) { return read == TPngRead::TooLarge ? TOraRead::TooLarge : TOraRead::Damaged; }

// Builds into a fresh manager and hands it to `out` only on success, so a failure leaves `out`
// unchanged.
TOraRead BuildLayers(TZipReader& zip, const TOraLimits& limits, const TOraStack& stack,
                     std::unique_ptr<TLayerMng>& out) {
  const std::int32_t w = stack.width, h = stack.height;
  auto layers = std::make_unique<TLayerMng>(w, h);
  std::vector<std::uint8_t> bytes;
  TPX picture;
  std::int32_t index = 0;
  // Bottom up: the file lists the top layer first.
  for (auto it = stack.layers.rbegin(); it != stack.layers.rend(); ++it) {
    const TOraLayerInfo& info = *it;
    // Each part read counts toward the archive's total through the shared reader.
    if (TOraRead r = zip.Read(info.src, limits.maxEntryBytes, bytes); r != TOraRead::Ok) return r;
    if (info.paper) {
      // The paper PNG is laid over the new-paper colour. Only its top-left pixel is used, with the
      // A byte masked off.
      if (TPngRead r = DecodePNGOnto(bytes, kNewPaperColour, picture); r != TPngRead::Ok) return ToOra(r);
      layers->SetBackColor(picture.Row(0)[0] & 0xFFFFFFu);
      continue;
    }
    // Transparent pixels, and the paper outside the placed picture, take this neutral colour of
    // the layer's mode.
    const std::uint32_t neutral = TLayer::ModeBackColor(info.mode);
    if (TPngRead r = DecodePNGOnto(bytes, neutral, picture); r != TPngRead::Ok) return ToOra(r);
    // The first drawing layer reuses index 0 and only has its mode set; each later one is added on
    // top.
    if (index == 0) {
      layers->SetMode(0, info.mode);
    } else {
      layers->AddLayer(info.mode);
    }
    // Opaque neutral colour wherever the picture does not reach.
    TPX full(w, h, 0xFF000000u | neutral);
    Place(picture, info.x, info.y, full);
    layers->LoadLayerFromImage(index, full);
    // Example: an opacity of 0.5 gives lround(127.5) = 128.
    layers->SetOpacity(index, static_cast<std::uint8_t>(std::lround(info.opacity * 255.0)));
    layers->SetVisible(index, info.visible);
    ++index;
  }
  layers->Flow.Reset();
  layers->SetActive(layers->TopIndex);
  out = std::move(layers);
  return TOraRead::Ok;
}

// ---- Writing ----------------------------------------------------------------------------

using TParts = std::list<std::pair<std::string, std::vector<std::uint8_t>>>;

// Wraps the composite's words without copying, scales the picture to fit 256×256 with its aspect
// ratio kept when either side is larger, then copies it row by row into a TPX for the encoder.
// Example: 1000×500 becomes 256×128.
bool EncodeThumbnail(const TPX& composite, std::vector<std::uint8_t>& out) {
  const QImage image(reinterpret_cast<const uchar*>(composite.Row(0)), composite.Width, composite.Height,
                     static_cast<qsizetype>(composite.Width) * 4, QImage::Format_RGB32);
  QImage small = image;
  if (image.width() > kThumbnailSide || image.height() > kThumbnailSide)
    small = image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Forces 32-bit rows so that each one can be copied as Width words.
  small = small.convertToFormat(QImage::Format_RGB32);
  TPX px;
  px.SetSize(small.width(), small.height());
  for (int y = 0; y < small.height(); ++y)
    std::memcpy(px.Row(y), small.constScanLine(y), static_cast<std::size_t>(small.width()) * 4);
  return EncodePNGImage(px, out);
}

// Lists layers top first: TopIndex down to 0, then the paper as the bottom layer. Every layer is
// paper-sized at 0,0, and each src matches a part that CollectParts adds.
QByteArray StackXml(const TPaper& paper) {
  const TLayerMng& layers = *paper.LayerManager;
  QByteArray xml;
  QXmlStreamWriter writer(&xml);
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  writer.writeNamespace(QString::fromLatin1(kOurNamespace), QStringLiteral("vellumtide"));
  writer.writeStartElement(QStringLiteral("image"));
  writer.writeAttribute(QStringLiteral("version"), QStringLiteral("0.0.5"));
  writer.writeAttribute(QStringLiteral("w"), QString::number(paper.Width()));
  writer.writeAttribute(QStringLiteral("h"), QString::number(paper.Height()));
  writer.writeStartElement(QStringLiteral("stack"));
  // Leaves the layer element open, so the caller can add attributes before closing it.
  const auto layer = [&](const QString& name, const QString& src, double opacity, bool visible,
                         const char* op) {
    writer.writeStartElement(QStringLiteral("layer"));
    writer.writeAttribute(QStringLiteral("name"), name);
    writer.writeAttribute(QStringLiteral("src"), src);
    writer.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
    // Six decimals keep a 0 to 255 opacity exact: 128 is written as 0.501961 and read back as
    // lround(128.000055) = 128.
    writer.writeAttribute(QStringLiteral("opacity"), QString::number(opacity, 'f', 6));
    writer.writeAttribute(QStringLiteral("visibility"),
                          visible ? QStringLiteral("visible") : QStringLiteral("hidden"));
    writer.writeAttribute(QStringLiteral("composite-op"), QString::fromLatin1(op));
  };
  for (std::int32_t i = layers.TopIndex; i >= 0; --i) {
    const TLayer& l = layers.LayerAt(i);
    // Layer i is named "Layer i+1" but stored as data/layeri.png.
    layer(QStringLiteral("Layer %1").arg(i + 1), QStringLiteral("data/layer%1.png").arg(i), l.Opacity / 255.0,
          l.Visible, OperationOf(l.Mode));
    writer.writeEndElement();
  }
  layer(QStringLiteral("Paper"), QStringLiteral("data/paper.png"), 1.0, true, "svg:src-over");
  // Must come after the lambda's attributes and before this element's end. On reading, it marks
  // the paper layer.
  writer.writeAttribute(QString::fromLatin1(kOurNamespace), QStringLiteral("paper"), QStringLiteral("true"));
  writer.writeEndElement();
  writer.writeEndElement();  // stack
  writer.writeEndElement();  // image
  writer.writeEndDocument();
  return xml;
}

// Adds the parts in archive order, with mimetype first. std::list keeps every buffer at a fixed
// address as more are added, and ZipParts gives libzip pointers into those buffers.
bool CollectParts(const TPaper& paper, TParts& parts) {
  const TLayerMng& layers = *paper.LayerManager;
  const std::int32_t w = paper.Width(), h = paper.Height();
  const auto add = [&parts](std::string name) -> std::vector<std::uint8_t>& {
    parts.emplace_back(std::move(name), std::vector<std::uint8_t>());
    return parts.back().second;
  };
  add("mimetype").assign(kMimeType, kMimeType + std::strlen(kMimeType));
  const QByteArray xml = StackXml(paper);
  add("stack.xml").assign(xml.begin(), xml.end());
  // One buffer, reused for every layer.
  TPX pixels(w, h, 0xFF000000u);
  for (std::int32_t i = 0; i <= layers.TopIndex; ++i) {
    layers.LayerAt(i).Block().CopyToImage(pixels, 0, 0, w, h, 0, 0);
    // Sets every A byte, so each layer PNG is written fully opaque.
    pixels.OrAll(0xFF000000u);
    if (!EncodePNGImage(pixels, add("data/layer" + std::to_string(i) + ".png"))) return false;
  }
  // The paper colour as a full-size opaque picture.
  const TPX paperColour(w, h, 0xFF000000u | layers.BackColor);
  if (!EncodePNGImage(paperColour, add("data/paper.png"))) return false;
  if (!EncodePNGImage(paper.Composite, add("mergedimage.png"))) return false;
  return EncodeThumbnail(paper.Composite, add("Thumbnails/thumbnail.png"));
}

// Builds the archive in an in-memory source, adding each part from its own buffer, then reopens
// that source to copy the finished bytes into `out`. Any libzip failure returns false.
bool ZipParts(const TParts& parts, std::vector<std::uint8_t>& out) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  // ZIP_TRUNCATE starts an empty archive in the empty buffer.
  zip_t* zip = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!zip) {
    if (target) zip_source_free(target);
    return false;
  }
  // The buffer outlives the archive: the finished file is read from it after closing.
  zip_source_keep(target);
  bool ok = true;
  for (const auto& [name, bytes] : parts) {
    // The bytes are not copied, and libzip reads them only when zip_close writes the archive, so
    // `parts` must stay alive until then.
    zip_source_t* part = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = part ? zip_file_add(zip, name.c_str(), part, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (part) zip_source_free(part);
      ok = false;
      break;
    }
    // "mimetype" must be stored as is, so that the file's first bytes name its type; the
    // pictures are compressed already.
    const bool store = name == "mimetype" || name.ends_with(".png");
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  // After a failed zip_close the archive is still open and is discarded; freeing target then drops
  // the reference kept above.
  if (!ok || zip_close(zip) != 0) {
    zip_discard(zip);
    zip_source_free(target);
    return false;
  }
  // The closed source now holds the archive; its size is found by seeking to the end.
  ok = zip_source_open(target) == 0;
  if (ok) {
    ok = zip_source_seek(target, 0, SEEK_END) == 0;
    const zip_int64_t size = ok ? zip_source_tell(target) : -1;
    ok = size >= 0 && zip_source_seek(target, 0, SEEK_SET) == 0;
    if (ok) {
      out.resize(static_cast<std::size_t>(size));
      ok = zip_source_read(target, out.data(), static_cast<zip_uint64_t>(size)) == size;
    }
    zip_source_close(target);
  }
  // Drops the reference kept by zip_source_keep, freeing the buffer.
  zip_source_free(target);
  return ok;
}

}  // namespace

bool EncodeOpenRaster(const TPaper& paper, std::vector<std::uint8_t>& out) {
  // A paper without a layer manager writes nothing.
  if (!paper.LayerManager) return false;
  TParts parts;
  return CollectParts(paper, parts) && ZipParts(parts, out);
}

// Checks in order: archive names, mimetype, stack.xml, paper size, layer paths and count, then
// decodes the layers. `picture` is filled only when every step succeeds.
TOraRead ReadOpenRaster(std::span<const std::uint8_t> bytes, TOraPicture& picture, const TOraLimits& limits) {
  TZipReader zip(limits);
  if (TOraRead r = zip.Open(bytes); r != TOraRead::Ok) return r;
  std::vector<std::uint8_t> part;
  // A missing, oversized or unreadable mimetype means the file is not OpenRaster.
  if (zip.Read("mimetype", 256, part) != TOraRead::Ok) return TOraRead::NotOpenRaster;
  std::string mime(part.begin(), part.end());
  while (!mime.empty() && std::isspace(static_cast<unsigned char>(mime.back()))) mime.pop_back();
  if (mime != kMimeType) return TOraRead::NotOpenRaster;
  if (TOraRead r = zip.Read("stack.xml", limits.maxStackBytes, part); r != TOraRead::Ok) return r;
  TOraStack stack;
  if (TOraRead r = ParseStack(part, stack); r != TOraRead::Ok) return r;
  // Sizes that fit an int but exceed the paper's largest side are refused here.
  if (stack.width > TPaper::MaxSide || stack.height > TPaper::MaxSide) return TOraRead::TooLarge;
  std::int32_t count = 0;
  for (const TOraLayerInfo& layer : stack.layers) {
    // An empty src also fails SafePath, so a layer without one is refused as unsafe.
    if (!SafePath(layer.src)) return TOraRead::UnsafePath;
    if (!layer.paper) ++count;
  }
  // A file holding only paper layers, or no layers at all, is damaged.
  if (count == 0) return TOraRead::Damaged;
  if (count > TLayerMng::MaxLayers) return TOraRead::TooManyLayers;
  std::unique_ptr<TLayerMng> layers;
  if (TOraRead r = BuildLayers(zip, limits, stack, layers); r != TOraRead::Ok) return r;
  picture.width = stack.width;
  picture.height = stack.height;
  picture.layers = std::move(layers);
  return TOraRead::Ok;
}

// Init comes first, then the history, then the layers. The moved-in manager replaces whatever the
// paper held, and RecompositeAll runs last so the composite shows it.
void ApplyOpenRaster(TDrawDocument& document, TOraPicture& picture, const std::string& name) {
  TPaper& paper = document.Paper;
  paper.Init(name, picture.width, picture.height);
  TEventPacket& history = document.StrokeStreams[0];
  history.ResetPacket();
  history.RecordPaperNew(picture.width, picture.height);
  // Moves the read position past the event just recorded.
  history.Stream().SkipRead(history.Stream().Remaining());
  paper.SetExportBlocked(true);
  paper.LayerManager = std::move(picture.layers);
  paper.RecompositeAll();
}

TOraRead ImportOpenRaster(TDrawDocument& document, std::span<const std::uint8_t> bytes,
                          const std::string& name, const TOraLimits& limits) {
  TOraPicture picture;
  const TOraRead read = ReadOpenRaster(bytes, picture, limits);
  if (read == TOraRead::Ok) ApplyOpenRaster(document, picture, name);
  return read;
}

const char* OraReadReason(TOraRead result) {
  switch (result) {
    case TOraRead::Ok:
      return "read";
    case TOraRead::NotOpenRaster:
      return "not an OpenRaster file";
    case TOraRead::Damaged:
      return "the OpenRaster file is damaged: a part is missing or unreadable";
    case TOraRead::TooLarge:
      return "the picture or a part of the archive is too large";
    case TOraRead::UnsafePath:
      return "the archive names a path outside itself";
    case TOraRead::TooManyLayers:
      return "the picture has more layers than a paper can hold (24)";
  }
  // Reached only for a value outside the enumeration.
  return "unreadable";
}

}  // namespace vt
