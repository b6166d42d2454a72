/*
 * Checks the OpenRaster and PNG import and export by building archives and images in memory and
 * comparing what comes back. Helpers turn text, Qt images and lists of named parts into bytes
 * through Qt's PNG writer and libzip. Other helpers read a single part back out of an archive, or
 * copy one layer's pixels into a TPX for a colour-only comparison. Round-trip tests encode a
 * recorded sample drawing and import it into a fresh document, and one test imports a hand-written
 * archive. The refusal tests feed broken or oversized inputs and expect the target document's
 * name, width and layer count to stay as they were.
 */
#include "platform/ora_file.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/image_file.h"
#include "platform/png_image.h"
#include "tests/support/sample_drawing.h"

namespace vt {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Parts = std::vector<std::pair<std::string, Bytes>>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Encodes the image as PNG into a QByteArray through a write-only QBuffer, then copies the bytes
// into a plain vector.
Bytes Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(bytes.begin(), bytes.end());
}

// ARGB32 keeps the fill colour's alpha, so qRgba with alpha 0 gives a fully transparent image,
// which the transparency cases below rely on.
QImage Solid(int w, int h, QRgb argb) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(argb);
  return image;
}

// An archive written the way any zip tool writes one, in the order given.
Bytes Zip(const Parts& parts) {
  // libzip writes into a growable in-memory source that starts empty and is truncated on open.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  // The extra reference keeps the buffer alive through zip_close, which would otherwise free the
  // source the archive was opened from.
  zip_source_keep(target);
  for (const auto& [name, bytes] : parts) {
    // The part's bytes are not copied and are read only when zip_close writes, so parts must stay
    // alive until then; the caller holds it for the whole call.
    zip_source_t* part = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    // Parts go in in list order, so a test decides whether mimetype comes first or last; the
    // default compression deflates each part.
    EXPECT_GE(zip_file_add(zip, name.c_str(), part, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  EXPECT_EQ(zip_close(zip), 0);
  // After close, the kept source holds the finished archive: its size is found by seeking to the
  // end, then it is read whole from the start.
  zip_source_open(target);
  zip_source_seek(target, 0, SEEK_END);
  Bytes out(static_cast<std::size_t>(zip_source_tell(target)));
  zip_source_seek(target, 0, SEEK_SET);
  zip_source_read(target, out.data(), out.size());
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&error);
  return out;
}

// One part of an archive, or an empty buffer when it is missing.
Bytes Part(const Bytes& archive, const char* name) {
  // Opens the caller's bytes read-only without copying them; with null error pointers a failure
  // shows only as a null zip, which leaves out empty.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, nullptr);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, nullptr);
  Bytes out;
  zip_stat_t st;
  // zip_stat by name gives the uncompressed size, so out is sized for the whole part before a
  // single read.
  if (zip && zip_stat(zip, name, 0, &st) == 0) {
    out.resize(st.size);
    zip_file_t* f = zip_fopen(zip, name, 0);
    zip_fread(f, out.data(), out.size());
    zip_fclose(f);
  }
  // zip_discard closes without writing anything back to the source.
  if (zip) zip_discard(zip);
  return out;
}

// Copies the whole layer block into a TPX the size of the paper, then sets the top byte of every
// pixel, so only the colour channels carry information.
std::unique_ptr<TPX> LayerPixels(const TPaper& paper, std::int32_t index) {
  auto px = std::make_unique<TPX>(paper.Width(), paper.Height(), 0);
  paper.LayerManager->LayerAt(index).Block().CopyToImage(*px, 0, 0, paper.Width(), paper.Height(), 0, 0);
  px->OrAll(0xFF000000u);
  return px;
}

// Sizes must match, then only the low 24 bits of each pixel are compared, so pixels differing only
// in their top byte still count as equal.
bool SamePixels(const TPX& a, const TPX& b) {
  if (a.Width != b.Width || a.Height != b.Height) return false;
  for (std::int32_t y = 0; y < a.Height; ++y) {
    for (std::int32_t x = 0; x < a.Width; ++x) {
      if ((a.Row(y)[x] & 0xFFFFFFu) != (b.Row(y)[x] & 0xFFFFFFu)) return false;
    }
  }
  return true;
}

// Converting to RGB32 gives 4-byte pixels with the colour in the low 24 bits, the layout the
// memcpy below and SamePixels expect; an unreadable PNG gives a null image.
QImage Decoded(const Bytes& png) {
  QImage image;
  image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG");
  return image.convertToFormat(QImage::Format_RGB32);
}

TEST(OpenRaster, RoundTripKeepsLayersModesOpacitiesVisibilityPaperAndPixels) {
  TDrawDocument doc;
  test::RecordSampleDrawing(doc, 120, 90);
  // Hiding layer 3 gives the round trip a hidden layer to keep; recompositing afterwards makes the
  // composite match that state before it is encoded.
  doc.Paper.LayerManager->SetVisible(3, false);
  doc.Paper.RecompositeAll();
  Bytes ora;
  ASSERT_TRUE(EncodeOpenRaster(doc.Paper, ora));

  TDrawDocument back;
  ASSERT_EQ(ImportOpenRaster(back, ora, "pic.ora"), TOraRead::Ok);
  const TLayerMng& a = *doc.Paper.LayerManager;
  const TLayerMng& b = *back.Paper.LayerManager;
  // An ASSERT here, so the loop below never asks for a layer the import lacks.
  ASSERT_EQ(b.TopIndex, a.TopIndex);
  EXPECT_EQ(b.BackColor, a.BackColor);
  EXPECT_EQ(back.Paper.FileName, "pic.ora");
  EXPECT_TRUE(back.Paper.ExportBlocked);
  for (std::int32_t i = 0; i <= a.TopIndex; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.LayerAt(i).Mode, a.LayerAt(i).Mode);
    EXPECT_EQ(b.LayerAt(i).Opacity, a.LayerAt(i).Opacity);
    EXPECT_EQ(b.LayerAt(i).Visible, a.LayerAt(i).Visible);
    EXPECT_TRUE(SamePixels(*LayerPixels(back.Paper, i), *LayerPixels(doc.Paper, i)));
  }
  EXPECT_TRUE(SamePixels(back.Paper.Composite, doc.Paper.Composite));

  // The merged picture is our composite; the thumbnail fits 256 pixels.
  const QImage merged = Decoded(Part(ora, "mergedimage.png"));
  // Each RGB32 row is copied straight into a TPX row at 4 bytes per pixel, so the comparison
  // relies on both keeping colour in the low 24 bits.
  TPX mergedPx(merged.width(), merged.height(), 0);
  for (int y = 0; y < merged.height(); ++y)
    std::memcpy(mergedPx.Row(y), merged.constScanLine(y), static_cast<std::size_t>(merged.width()) * 4);
  EXPECT_TRUE(SamePixels(mergedPx, doc.Paper.Composite));
  const QImage thumbnail = Decoded(Part(ora, "Thumbnails/thumbnail.png"));
  EXPECT_FALSE(thumbnail.isNull());
  // For the 120 by 90 drawing, the longer side of the thumbnail must be at most 256.
  EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 256);
}

TEST(OpenRaster, WrittenLayoutNamesItsTypeFirstAndMapsTheModes) {
  TDrawDocument doc;
  test::RecordSampleDrawing(doc, 40, 30, 2);
  Bytes ora;
  ASSERT_TRUE(EncodeOpenRaster(doc.Paper, ora));
  // The first local header holds "mimetype", stored, its content right after the name.
  ASSERT_GT(ora.size(), 54u);
  // A local header has 30 fixed bytes before the name, so the 8-byte name lies at 30 to 37, and
  // with no extra field the 16 stored content bytes lie at 38 to 53; byte 8 is the low byte of the
  // compression method.
  EXPECT_EQ(std::string(ora.begin() + 30, ora.begin() + 38), "mimetype");
  EXPECT_EQ(ora[8], 0);  // compression method: stored
  EXPECT_EQ(std::string(ora.begin() + 38, ora.begin() + 54), "image/openraster");
  const Bytes xml = Part(ora, "stack.xml");
  const std::string stack(xml.begin(), xml.end());
  // stack.xml must name each of these four composite operators and a hidden layer, so the sample
  // drawing recorded above has to contain them.
  for (const char* op : {"svg:multiply", "svg:plus", "vellumtide:subtract", "vellumtide:unblended"})
    EXPECT_NE(stack.find(op), std::string::npos) << op;
  EXPECT_NE(stack.find("visibility=\"hidden\""), std::string::npos);
}

// Written by hand as another program writes: the top layer first, names of its own, a
// normal layer with transparency and an offset, a nested hidden stack, no thumbnail and
// no merged picture, and the mimetype not first.
TEST(OpenRaster, AForeignFileImports) {
  // A 4 by 3 transparent image whose top row has one opaque and one half-transparent pixel; the
  // stack places it at x 3, y 2.
  QImage spot = Solid(4, 3, qRgba(0, 0, 0, 0));
  spot.setPixel(0, 0, qRgba(200, 100, 50, 255));
  spot.setPixel(1, 0, qRgba(200, 100, 50, 128));
  // Layers are listed top first, while the checks below read them bottom up as indices 0 to 2; the
  // text element and the attribute in another namespace must be skipped, and ./ in a src must
  // reach the same part as the path without it.
  const std::string stack =
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<image version=\"0.0.3\" w=\"10\" h=\"8\" xmlns:x=\"urn:other\">\n"
      " <stack name=\"root\">\n"
      "  <layer name=\"Glow &amp; light\" src=\"./data/glow.png\" composite-op=\"svg:plus\" "
      "opacity=\"0.5\"/>\n"
      "  <stack name=\"group\" visibility=\"hidden\" x=\"1\">\n"
      "   <layer name=\"Sketch\" src=\"data/sketch.png\" x:extra=\"1\"/>\n"
      "  </stack>\n"
      "  <text>ignored</text>\n"
      "  <layer name=\"Ink\" src=\"data/ink.png\" x=\"3\" y=\"2\" composite-op=\"svg:src-over\"/>\n"
      " </stack>\n"
      "</image>\n";
  // mimetype goes in last, so the import must not depend on its position.
  const Bytes ora = Zip({{"stack.xml", Text(stack)},
                         {"data/glow.png", Png(Solid(10, 8, qRgba(10, 20, 30, 255)))},
                         {"data/sketch.png", Png(Solid(2, 2, qRgba(0, 0, 255, 255)))},
                         {"data/ink.png", Png(spot)},
                         {"mimetype", Text("image/openraster")}});
  TDrawDocument doc;
  ASSERT_EQ(ImportOpenRaster(doc, ora, "foreign.ora"), TOraRead::Ok);
  const TPaper& paper = doc.Paper;
  ASSERT_EQ(paper.Width(), 10);
  ASSERT_EQ(paper.Height(), 8);
  const TLayerMng& layers = *paper.LayerManager;
  ASSERT_EQ(layers.TopIndex, 2);
  // The file gives no background, so the paper takes kNewPaperColour.
  EXPECT_EQ(layers.BackColor, kNewPaperColour);
  // Bottom up: ink (normal -> multiply), sketch (hidden by its group), glow (plus -> add).
  EXPECT_EQ(layers.LayerAt(0).Mode, 0);
  EXPECT_EQ(layers.LayerAt(1).Mode, 0);
  EXPECT_FALSE(layers.LayerAt(1).Visible);
  EXPECT_EQ(layers.LayerAt(2).Mode, 1);
  // Opacity 0.5 on a 0 to 255 scale is 127.5, which becomes 128.
  EXPECT_EQ(layers.LayerAt(2).Opacity, 128);
  const auto ink = LayerPixels(paper, 0);
  // Spot pixel (0,0) lands at (3,2) through the layer offset; 200, 100, 50 are 0xC8, 0x64, 0x32.
  EXPECT_EQ(ink->Row(2)[3] & 0xFFFFFFu, 0xC86432u);  // opaque: exact
  // Alpha 128 over white, rounded: red is (25600 + 32385 + 127) / 255 = 227, green (12800 + 32385
  // + 127) / 255 = 177, blue (6400 + 32385 + 127) / 255 = 152.
  const std::uint32_t half = ((200u * 128 + 255 * 127 + 127) / 255 << 16) |
                             ((100u * 128 + 255 * 127 + 127) / 255 << 8) |
                             ((50u * 128 + 255 * 127 + 127) / 255);
  EXPECT_EQ(ink->Row(2)[4] & 0xFFFFFFu, half);
  EXPECT_EQ(ink->Row(0)[0] & 0xFFFFFFu, 0xFFFFFFu);  // off the layer: white, neutral for multiply
  EXPECT_EQ(ink->Row(2)[5] & 0xFFFFFFu, 0xFFFFFFu);  // transparent: white
  const auto sketch = LayerPixels(paper, 1);
  // The 2 by 2 blue sketch is shifted by its group's x of 1, so column 1 is blue and column 0
  // stays white.
  EXPECT_EQ(sketch->Row(0)[1] & 0xFFFFFFu, 0x0000FFu);  // the group's offset applies
  EXPECT_EQ(sketch->Row(0)[0] & 0xFFFFFFu, 0xFFFFFFu);
  // The glow covers the whole 10 by 8 paper, so its last pixel (9,7) holds its own 10, 20, 30.
  EXPECT_EQ(LayerPixels(paper, 2)->Row(7)[9] & 0xFFFFFFu, 0x0A141Eu);
}

// A PNG whose header claims the size, with no pixels behind it.
Bytes PngHeader(std::uint32_t w, std::uint32_t h) {
  // Starts from a real 1 by 1 PNG, so everything but the IHDR size stays valid.
  QImage tiny = Solid(1, 1, qRgba(1, 2, 3, 255));
  Bytes png = Png(tiny);
  // IHDR's width and height follow the 8-byte signature and the chunk's length and type.
  for (int i = 0; i < 4; ++i) {
    // Width goes to bytes 16 to 19 and height to 20 to 23, highest byte first.
    png[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  }
  // The chunk's CRC covers the type and the data.
  std::uint32_t crc = 0xFFFFFFFFu;
  // Bytes 12 to 28 are the 4 type bytes and the 13 IHDR data bytes, processed bit by bit with the
  // least significant bit first.
  for (int i = 12; i < 29; ++i) {
    crc ^= png[static_cast<std::size_t>(i)];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i)
    png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// Wraps layer elements in a minimal image and stack; size lets a case drop or change the w and h
// attributes.
std::string StackOf(const std::string& layers, const std::string& size = "w=\"8\" h=\"8\"") {
  return "<?xml version=\"1.0\"?><image " + size + "><stack>" + layers + "</stack></image>";
}

// A well-formed archive: mimetype, stack.xml and an 8 by 8 layer at data/a.png, which the cases
// reach as parts 0, 1 and 2.
Parts Valid(const std::string& stack) {
  return {{"mimetype", Text("image/openraster")},
          {"stack.xml", Text(stack)},
          {"data/a.png", Png(Solid(8, 8, qRgba(9, 9, 9, 255)))}};
}

TEST(OpenRaster, HostileAndBrokenArchivesAreRefusedAndChangeNothing) {
  const std::string one = "<layer src=\"data/a.png\"/>";
  std::string many;
  // 25 layers, a count the test expects the import to refuse.
  for (int i = 0; i < 25; ++i) many += one;
  // Each entity level repeats the one below 16 times, so one &e; expands to 16^5 = 1,048,576
  // characters, and the name uses four of them.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE image [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
      "<image w=\"8\" h=\"8\"><stack><layer name=\"&e;&e;&e;&e;\" src=\"data/a.png\"/></stack></image>";
  const Bytes zeros(4u * 1024 * 1024, 0);  // deflates to a few kilobytes
  const Bytes valid = Zip(Valid(StackOf(one)));
  TOraLimits small;
  // With 1 MiB allowed per entry and in total, the 4 MiB of zeros exceeds the entry limit once
  // inflated, although the archive itself stays small.
  small.maxEntryBytes = 1024 * 1024;
  small.maxTotalBytes = 1024 * 1024;
  // Each part alone fits the total, both together do not.
  QImage grain(64, 64, QImage::Format_RGB32);
  // Pixel values that vary from pixel to pixel keep the PNG from compressing much, so its size is
  // large enough to matter against the total.
  for (int i = 0; i < 64 * 64; ++i) grain.setPixel(i % 64, i / 64, static_cast<QRgb>(i * 2654435761u));
  const Bytes noise = Png(grain);
  TOraLimits total;
  // The case below reads the noise part through two layers; twice its size exceeds one and a half
  // times it plus 1024 whenever the PNG is over 2048 bytes, while one read fits.
  total.maxTotalBytes = noise.size() * 3 / 2 + 1024;

  struct Case {
    const char* what;
    Bytes archive;
    TOraRead expected;
    // Cases that set no limits use the defaults.
    TOraLimits limits = {};
  };
  // Takes a copy of the parts, lets the case edit it, then zips the result.
  auto with = [&](Parts parts, auto&& change) {
    change(parts);
    return Zip(parts);
  };
  const std::vector<Case> cases = {
      {"no bytes", {}, TOraRead::NotOpenRaster},
      {"not a zip", Text("PK\x03\x04 but nothing else of a zip"), TOraRead::NotOpenRaster},
      {"cut in half", Bytes(valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2)),
       TOraRead::NotOpenRaster},
      {"no mimetype", Zip({{"stack.xml", Text(StackOf(one))}}), TOraRead::NotOpenRaster},
      {"other mimetype", with(Valid(StackOf(one)), [](Parts& p) { p[0].second = Text("image/png"); }),
       TOraRead::NotOpenRaster},
      {"no stack.xml", Zip({{"mimetype", Text("image/openraster")}}), TOraRead::Damaged},
      {"broken xml", Zip(Valid("<image w=\"8\" h=\"8\"><stack><layer src=\"data/a.png\">")),
       TOraRead::Damaged},
      {"root is not image", Zip(Valid("<picture w=\"8\" h=\"8\"/>")), TOraRead::Damaged},
      {"zero width", Zip(Valid(StackOf(one, "w=\"0\" h=\"8\""))), TOraRead::Damaged},
      {"no size", Zip(Valid(StackOf(one, ""))), TOraRead::Damaged},
      {"no layers", Zip(Valid(StackOf(""))), TOraRead::Damaged},
      {"wider than a paper", Zip(Valid(StackOf(one, "w=\"5001\" h=\"8\""))), TOraRead::TooLarge},
      {"absurd size", Zip(Valid(StackOf(one, "w=\"99999999999999\" h=\"8\""))), TOraRead::TooLarge},
      {"too many layers", Zip(Valid(StackOf(many))), TOraRead::TooManyLayers},
      {"layer out of the archive", Zip(Valid(StackOf("<layer src=\"../../etc/passwd\"/>"))),
       TOraRead::UnsafePath},
      {"absolute layer path", Zip(Valid(StackOf("<layer src=\"/data/a.png\"/>"))), TOraRead::UnsafePath},
      {"entry out of the archive",
       with(Valid(StackOf(one)),
            [](Parts& p) {
              // An entry name that climbs out of the archive's folder, present even though no
              // layer refers to it.
              p.push_back({"data/../../evil.png", Text("x")});
            }),
       TOraRead::UnsafePath},
      {"missing layer", Zip(Valid(StackOf("<layer src=\"data/b.png\"/>"))), TOraRead::Damaged},
      {"layer is no png", with(Valid(StackOf(one)), [](Parts& p) { p[2].second = Text("GIF89a"); }),
       TOraRead::Damaged},
      {"png claims a huge size",
       with(Valid(StackOf(one)), [](Parts& p) { p[2].second = PngHeader(100000, 100000); }),
       TOraRead::TooLarge},
      {"entity expansion", Zip(Valid(laughs)), TOraRead::Damaged},
      {"zip bomb", with(Valid(StackOf(one)), [&](Parts& p) { p[2].second = zeros; }), TOraRead::TooLarge,
       small},
      {"parts beyond the total", with(Valid(StackOf(one + one)), [&](Parts& p) { p[2].second = noise; }),
       TOraRead::TooLarge, total},
  };
  // Every case starts from a 20 by 10 paper named kept, and each refusal must leave its name,
  // width and single layer as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDrawDocument doc;
    doc.Paper.Init("kept", 20, 10);
    EXPECT_EQ(ImportOpenRaster(doc, c.archive, "x.ora", c.limits), c.expected);
    EXPECT_EQ(doc.Paper.FileName, "kept");
    EXPECT_EQ(doc.Paper.Width(), 20);
    EXPECT_EQ(doc.Paper.LayerManager->TopIndex, 0);
  }
  TDrawDocument doc;
  // The unchanged valid archive still imports, so each refusal comes from its case's change.
  EXPECT_EQ(ImportOpenRaster(doc, valid, "x.ora"), TOraRead::Ok);
}

TEST(PngImage, AlphaIsLaidOntoThePaperColourExactly) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(qRgba(0, 0, 0, 0));
  image.setPixel(0, 0, qRgba(200, 100, 50, 255));
  image.setPixel(1, 0, qRgba(200, 100, 50, 128));
  // With alpha 1 the result is almost entirely the paper colour.
  image.setPixel(2, 0, qRgba(10, 250, 0, 1));
  TDrawDocument doc;
  ASSERT_EQ(ImportPNG(doc, Png(image), "a.png"), TPngRead::Ok);
  const TPaper& paper = doc.Paper;
  ASSERT_EQ(paper.Width(), 3);
  EXPECT_TRUE(paper.ExportBlocked);
  // Rounded blend per channel: c·a + u·(255 − a) + 127, divided by 255; a = 255 gives exactly c
  // and a = 0 gives exactly u.
  const auto over = [](std::uint32_t c, std::uint32_t a, std::uint32_t u) {
    return (c * a + u * (255 - a) + 127) / 255;
  };
  const std::uint32_t p = kNewPaperColour;
  const auto mix = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return over(r, a, p >> 16) << 16 | over(g, a, (p >> 8) & 0xFF) << 8 | over(b, a, p & 0xFF);
  };
  EXPECT_EQ(paper.Composite.Row(0)[0] & 0xFFFFFFu, 0xC86432u);
  EXPECT_EQ(paper.Composite.Row(0)[1] & 0xFFFFFFu, mix(200, 100, 50, 128));
  EXPECT_EQ(paper.Composite.Row(0)[2] & 0xFFFFFFu, mix(10, 250, 0, 1));
  // Row 1 is fully transparent, so it shows the paper colour itself.
  EXPECT_EQ(paper.Composite.Row(1)[0] & 0xFFFFFFu, p);

  // Over another colour, the same arithmetic.
  TPX onto;
  // 0x102030 splits into red 0x10, green 0x20 and blue 0x30, as the expected value below uses.
  ASSERT_EQ(DecodePNGOnto(Png(image), 0x102030, onto), TPngRead::Ok);
  EXPECT_EQ(onto.Row(0)[1] & 0xFFFFFFu,
            (over(200, 128, 0x10) << 16) | (over(100, 128, 0x20) << 8) | over(50, 128, 0x30));
}

TEST(PngImage, RefusedPicturesChangeNothing) {
  struct Case {
    const char* what;
    Bytes bytes;
    TPngRead expected;
  };
  Bytes cut = Png(Solid(64, 64, qRgba(1, 2, 3, 255)));
  // Half of a valid PNG keeps the header but loses part of the pixel data.
  cut.resize(cut.size() / 2);
  const std::vector<Case> cases = {{"empty", {}, TPngRead::Unreadable},
                                   {"not a png", Text("BM not a png"), TPngRead::Unreadable},
                                   {"cut short", cut, TPngRead::Unreadable},
                                   {"huge header", PngHeader(70000, 10), TPngRead::TooLarge},
                                   {"too many pixels", PngHeader(16000, 16000), TPngRead::TooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDrawDocument doc;
    doc.Paper.Init("kept", 20, 10);
    EXPECT_EQ(ImportPNG(doc, c.bytes, "x.png"), c.expected);
    EXPECT_EQ(doc.Paper.FileName, "kept");
  }
}

TEST(PngImage, ExportRoundTripsTheComposite) {
  TDrawDocument doc;
  test::RecordSampleDrawing(doc, 50, 40, 3);
  doc.Paper.RecompositeAll();
  std::vector<std::uint8_t> png;
  // Only the composite is encoded, so the import is compared against it and not against the
  // layers.
  ASSERT_TRUE(EncodePNGImage(doc.Paper.Composite, png));
  TDrawDocument back;
  ASSERT_EQ(ImportPNG(back, png, "b.png"), TPngRead::Ok);
  EXPECT_TRUE(SamePixels(back.Paper.Composite, doc.Paper.Composite));
}

}  // namespace
}  // namespace vt
