/*
 * Tests for reading and writing whole pictures: choosing a format from a file name, importing BMP
 * and JPEG bytes onto a new paper, exporting the composite, naming and saving captures, and
 * deciding when the autosave runs. Pictures are built in memory and passed through a fake file
 * store, so reads, writes and write failures stay in memory. Each test builds its own document and
 * store.
 */
#include "document/image_file.h"

#include <gtest/gtest.h>

#include "document/autosave.h"
#include "document/capture.h"
#include "document/native_file.h"
#include "raster/bmp_codec.h"
#include "raster/jpeg_codec.h"
#include "tests/support/fake_file_store.h"
#include "tests/support/sample_drawing.h"

namespace vt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Colour tells where a pixel was: red from x, green from y.
std::uint32_t At(std::int32_t x, std::int32_t y) {
  // The modulo keeps each channel below 256 (x % 251, y % 241), so a pixel's red and green tell
  // where it came from, even on a 6000-pixel-wide picture. Blue is fixed at 7 and alpha is full.
  return 0xFF000000u | (static_cast<std::uint32_t>(x % 251) << 16) |
         (static_cast<std::uint32_t>(y % 241) << 8) | 7;
}

// Encodes a w by h picture of At() colours as BMP bytes, ready for import.
Bytes Picture(std::int32_t w, std::int32_t h) {
  TPX px;
  px.SetSize(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) px.Row(y)[x] = At(x, y);
  return EncodeBMP(px);
}

TEST(ImageFile, ExtensionsChooseTheFormat) {
  EXPECT_EQ(ImageFormatOf("/a/b.WpB"), TImageFormat::Native);
  EXPECT_EQ(ImageFormatOf("x.bmp"), TImageFormat::Bmp);
  EXPECT_EQ(ImageFormatOf("x.jpeg"), TImageFormat::Jpeg);
  EXPECT_EQ(ImageFormatOf("x.JPG"), TImageFormat::Jpeg);
  EXPECT_EQ(ImageFormatOf("x.wpe"), TImageFormat::EventFile);
  EXPECT_EQ(ImageFormatOf("x.png"), TImageFormat::Png);
  EXPECT_EQ(ImageFormatOf("dir/x.Ora"), TImageFormat::OpenRaster);
  EXPECT_EQ(ImageFormatOf("x.gif"), TImageFormat::Unknown);
  // A directory named like an image does not count: only the final name's extension is read.
  EXPECT_EQ(ImageFormatOf("dir.bmp/file"), TImageFormat::Unknown);
}

// 6000 by 3000 is wider than the largest paper, so the import keeps the left 5000 columns and all
// 3000 rows. The sampled points, including the far corner (4999, 2999), must hold the colour of
// the same spot in the source. The import also sets the file name, blocks export and leaves a
// single layer.
TEST(ImageFile, AWidePictureImportsCroppedToTheLargestPaper) {
  const Bytes bmp = Picture(6000, 3000);
  TDrawDocument doc;
  ASSERT_TRUE(ImportImage(doc, bmp, TImageFormat::Bmp, "/p/wide.bmp"));
  const TPaper& paper = doc.Paper;
  EXPECT_EQ(paper.Width(), 5000);
  EXPECT_EQ(paper.Height(), 3000);
  EXPECT_EQ(paper.FileName, "/p/wide.bmp");
  EXPECT_TRUE(paper.ExportBlocked);
  EXPECT_EQ(paper.LayerManager->TopIndex, 0);
  for (auto [x, y] : {std::pair{0, 0}, {4999, 2999}, {2500, 1234}, {4998, 0}})
    EXPECT_EQ(paper.Composite.PixelAt(x, y) & 0xFFFFFF, At(x, y) & 0xFFFFFF) << x << "," << y;
  // The history stream holds exactly these six bytes after the import, so a replay sees one fixed
  // record for it.
  const TMyMemory& h = doc.StrokeStreams[0].Stream();
  EXPECT_EQ(Bytes(h.Memory(), h.Memory() + h.Size()), (Bytes{0x00, 0x02, 0x88, 0x13, 0xB8, 0x0B}));
}

// JPEG is lossy, so only the width is checked after import.
TEST(ImageFile, JpegImportsAndRefusedPicturesChangeNothing) {
  TPX px;
  px.SetSize(33, 17);
  px.Fill(0xFF336699u);
  Bytes jpeg;
  ASSERT_TRUE(EncodeJPEG(px, 90, jpeg));
  TFakeFileStore store;
  store.files["in.JPG"] = jpeg;
  TDrawDocument doc;
  ASSERT_TRUE(ImportImageFile(store, doc, "in.JPG"));
  EXPECT_EQ(doc.Paper.Width(), 33);

  TDrawDocument other;
  // A truncated BMP, BMP bytes under a .png name, and a name not in the store must each fail
  // without making the paper ready.
  store.files["bad.bmp"] = {'B', 'M', 1, 2, 3};
  store.files["pic.png"] = Picture(4, 4);
  for (const char* name : {"bad.bmp", "pic.png", "missing.bmp"}) {
    EXPECT_FALSE(ImportImageFile(store, other, name)) << name;
    EXPECT_FALSE(other.Paper.Ready);
  }
}

TEST(ImageFile, CompositeExportsAsBmpAndJpeg) {
  TDrawDocument doc;
  test::RecordSampleDrawing(doc, 50, 40);
  TFakeFileStore store;
  ASSERT_TRUE(SaveComposite(store, "out.bmp", doc.Paper, TImageFormat::Bmp, 80));
  TPX back;
  ASSERT_TRUE(LoadBMPFromMemory(back, store.files["out.bmp"].data(), store.files["out.bmp"].size()));
  // BMP keeps every pixel, so the read-back equals the composite; the lossy JPEG is only checked
  // for size.
  EXPECT_EQ(test::Pixels(back), test::Pixels(doc.Paper.Composite));
  ASSERT_TRUE(SaveComposite(store, "out.jpg", doc.Paper, TImageFormat::Jpeg, 80));
  ASSERT_TRUE(LoadJPEGFromMemory(back, store.files["out.jpg"].data(), store.files["out.jpg"].size()));
  EXPECT_EQ(back.Width, 50);
  EXPECT_FALSE(SaveComposite(store, "out.png", doc.Paper, TImageFormat::Unknown, 80));
  // A failing write must turn into a false result, not an exception or a silently missing file.
  store.failWrites = true;
  EXPECT_FALSE(SaveComposite(store, "out.bmp", doc.Paper, TImageFormat::Bmp, 80));
}

TEST(Capture, TakesTheSmallestFreeNumberOfTheDay) {
  TFakeFileStore store;
  TDrawDocument doc;
  test::RecordSampleDrawing(doc, 20, 20, 1);
  const TLocalDate date{2024, 3, 7};
  // Numbers start at 0 for each day, and SaveCapture gives back the name it wrote. A trailing
  // slash on the folder is not doubled. Erasing file 0 makes 0 the smallest free number again, so
  // freed numbers are reused before higher ones.
  EXPECT_EQ(CaptureFileName(store, "/caps", date), "/caps/2024-3-7-0.bmp");
  EXPECT_EQ(SaveCapture(store, "/caps/", date, doc.Paper), "/caps/2024-3-7-0.bmp");
  EXPECT_EQ(SaveCapture(store, "/caps", date, doc.Paper), "/caps/2024-3-7-1.bmp");
  store.files.erase("/caps/2024-3-7-0.bmp");
  EXPECT_EQ(CaptureFileName(store, "/caps", date), "/caps/2024-3-7-0.bmp");
  EXPECT_EQ(CaptureFileName(store, "/caps", {2024, 12, 25}), "/caps/2024-12-25-0.bmp");
  store.failWrites = true;
  // A failed write gives an empty name.
  EXPECT_EQ(SaveCapture(store, "/caps", date, doc.Paper), "");
}

TEST(Autosave, RunsOnlyWhenIdleOfflineAndAfterMoreThan50Strokes) {
  struct Case {
    const char* name;
    std::function<void(TDrawDocument&, std::uint32_t& now, bool& key)> change;
    bool due;
  };
  // Each case breaks one condition of the baseline, which is 5001 ms idle, no key held, no open
  // stroke, offline, not replaying and 51 strokes since the last autosave. The "only 50 strokes"
  // case raises the mark to 10, so 60 − 10 = 50 is not more than 50.
  const Case cases[] = {
      {"all conditions met", [](TDrawDocument&, std::uint32_t&, bool&) {}, true},
      {"only 5000 ms idle", [](TDrawDocument&, std::uint32_t& now, bool&) { now = 5000; }, false},
      {"a key held", [](TDrawDocument&, std::uint32_t&, bool& key) { key = true; }, false},
      {"recording a stroke",
       [](TDrawDocument& d, std::uint32_t&, bool&) {
         TStroke b;
         // A stroke begun but not ended leaves the stream inside a stroke, and that alone stops
         // the autosave.
         d.StrokeStreams[0].RecordStrokeBegin(b, 1, 1, 1);
       },
       false},
      {"networking", [](TDrawDocument& d, std::uint32_t&, bool&) { d.Paper.NetMode = 1; }, false},
      {"replaying", [](TDrawDocument& d, std::uint32_t&, bool&) { d.Playing = true; }, false},
      {"only 50 strokes", [](TDrawDocument& d, std::uint32_t&, bool&) { d.AutosaveMark = 10; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDrawDocument doc;
    test::RecordSampleDrawing(doc, 30, 20, 2);
    // LastActivity sits 4096 ms before the 32-bit clock wraps. Adding 0xFFFFF000 to 5001 wraps now
    // round to 905, and 905 − 0xFFFFF000 in unsigned arithmetic is again 5001. This checks that
    // idle time is measured by wrapping subtraction and not by comparing the raw values.
    doc.LastActivity = 0xFFFFF000u;  // across the clock's wrap
    doc.StrokeCounter = 60;
    doc.AutosaveMark = 9;
    std::uint32_t now = 5001;
    bool key = false;
    c.change(doc, now, key);
    now += 0xFFFFF000u;
    EXPECT_EQ(AutosaveDue(doc, now, key), c.due);
    TFakeFileStore store;
    // RunAutosave returns whether it saved, and the temp file must exist only in that case.
    EXPECT_EQ(RunAutosave(store, "/prog/$$$tmp.wpb", doc, now, key), c.due);
    EXPECT_EQ(store.files.count("/prog/$$$tmp.wpb"), c.due ? 1u : 0u);
    if (c.due) {
      // After a save the mark moves up to the stroke counter, so the very next check is no longer
      // due.
      EXPECT_EQ(doc.AutosaveMark, 60);
      EXPECT_FALSE(AutosaveDue(doc, now, key));
      TDrawDocument back;
      // The autosave is a full native file that loads back as one.
      EXPECT_EQ(LoadFromFile(store, "/prog/$$$tmp.wpb", back.Paper, back.StrokeStreams[0]), TLoadOutcome::Ok);
    }
  }
}

}  // namespace
}  // namespace vt
