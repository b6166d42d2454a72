/*
 * Checks that TCursors gives seven bitmap cursors of its own, each a distinct 32×32
 * black-and-white picture with a fixed hot spot. It also checks that three named indices give
 * system shapes and any other number gives the arrow. Each TToolCursor must map through IndexFor
 * to an index whose Cursor matches what For returns. A MYPOINT.CUR file in the folder passed to
 * the constructor replaces the brush point only when it reads as a picture no larger than
 * kMaxCustomSide on either side. Each test builds its own TCursors, so no state is shared between
 * them.
 */
#include "ui/cursors.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace vt {
namespace {

// Converting to ARGB32 puts every cursor picture into one known format, so pixel() reads alpha
// directly and whole images can be compared for equality.
QImage ImageOf(const QCursor& cursor) {
  return cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(Cursors, OwnImagesAreSmallOutlinedAndActAtTheirHotSpot) {
  const TCursors cursors(QString{});
  const struct {
    int Index;
    QPoint Hot;
  } own[] = {
      {TCursors::kPlus, {12, 12}},  {TCursors::kMinus, {12, 12}}, {TCursors::kSpoit, {1, 30}},
      {TCursors::kPoint, {15, 15}}, {TCursors::kDust, {16, 18}},  {TCursors::kFilling, {27, 28}},
      {TCursors::kCutter, {3, 3}},
  };
  // Holds the raw pixel bytes of each picture; the set drops duplicates, so its size equals the
  // entry count only when no two cursors share a picture.
  std::set<QByteArray> distinct;
  for (const auto& c : own) {
    SCOPED_TRACE(c.Index);
    const QCursor cursor = cursors.Cursor(c.Index);
    // Own cursors must be bitmap cursors; with a system shape there would be no picture for the
    // checks below.
    ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
    const QImage image = ImageOf(cursor);
    ASSERT_FALSE(image.isNull()) << "the resource must be compiled in and readable";
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(cursor.hotSpot(), c.Hot);
    // Black, white and see-through only; both colours present, so the shape shows on black
    // and on white paper alike.
    int black = 0, white = 0;
    // Transparent pixels are skipped; every other pixel must be fully opaque and pure black or
    // pure white, and the two colours are counted.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        if (qAlpha(p) == 0) continue;
        ASSERT_EQ(qAlpha(p), 255);
        // A comparison adds 1 or 0, so these lines count the opaque black and opaque white pixels.
        black += p == qRgb(0, 0, 0);
        white += p == qRgb(255, 255, 255);
        ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
      }
    // More than 20 pixels of each colour are required, so a shape drawn in one colour alone fails
    // one of these two checks.
    EXPECT_GT(black, 20);
    EXPECT_GT(white, 20);
    // For kSpoit, for example, the pixel at (1, 30) near the bottom-left corner must be part of
    // the drawing.
    EXPECT_NE(qAlpha(image.pixel(c.Hot)), 0) << "the hot spot lies on the drawn shape";
    // The key is the whole ARGB32 buffer of the picture, so two identical pictures give identical
    // keys.
    distinct.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
  }
  EXPECT_EQ(distinct.size(), std::size(own)) << "every cursor has its own picture";
}

// Negative, zero and very large numbers are all expected to fall back to the arrow shape rather
// than fail.
TEST(Cursors, SystemShapesAndTheArrowForAnyOtherNumber) {
  const TCursors cursors(QString{});
  EXPECT_EQ(cursors.Cursor(TCursors::kHandPoint).shape(), Qt::PointingHandCursor);
  EXPECT_EQ(cursors.Cursor(TCursors::kSizeAll).shape(), Qt::SizeAllCursor);
  EXPECT_EQ(cursors.Cursor(TCursors::kCross).shape(), Qt::CrossCursor);
  for (const int index : {-1, 0, 4, 15, 1000})
    EXPECT_EQ(cursors.Cursor(index).shape(), Qt::ArrowCursor) << index;
}

// Scroll and Move both map to 13, so two tools may share one cursor; For must match Cursor of the
// mapped index in shape, hot spot and picture.
TEST(Cursors, ToolCursorsMapToTheirNumbers) {
  const TCursors cursors(QString{});
  const struct {
    TToolCursor Tool;
    int Index;
  } cases[] = {
      {TToolCursor::Plus, 5},    {TToolCursor::Minus, 6}, {TToolCursor::Spoit, 7},  {TToolCursor::Point, 8},
      {TToolCursor::Scroll, 13}, {TToolCursor::Move, 13}, {TToolCursor::Shape, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(TCursors::IndexFor(c.Tool), c.Index);
    const QCursor got = cursors.For(c.Tool);
    const QCursor want = cursors.Cursor(c.Index);
    EXPECT_EQ(got.shape(), want.shape());
    EXPECT_EQ(got.hotSpot(), want.hotSpot());
    EXPECT_EQ(ImageOf(got), ImageOf(want));
  }
}

// MYPOINT.CUR comes from the user: any readable small picture replaces the brush point,
// anything else leaves ours in place.
TEST(Cursors, MyPointFileReplacesTheBrushPointOnlyWhenReadableAndSmall) {
  // A TCursors built without the user file supplies the built-in point picture that every rejected
  // case is compared against.
  const QImage ownPoint = ImageOf(TCursors(QString{}).Cursor(TCursors::kPoint));
  QImage small(24, 16, QImage::Format_ARGB32);
  small.fill(qRgb(200, 30, 30));
  // One pixel wider than the limit but only 8 pixels tall, so the width alone breaks the rule.
  QImage large(TCursors::kMaxCustomSide + 1, 8, QImage::Format_ARGB32);
  large.fill(qRgb(10, 200, 30));
  // Exactly kMaxCustomSide on both sides: the largest picture this test expects to be accepted.
  QImage square(TCursors::kMaxCustomSide, TCursors::kMaxCustomSide, QImage::Format_ARGB32);
  square.fill(qRgb(10, 20, 200));

  enum class TMake { None, Png, Ico, Garbage, Folder, Empty };
  const struct {
    const char* What;
    TMake Make;
    QImage Image;
    bool Replaces;
    QPoint Hot;
  } cases[] = {
      {"no file", TMake::None, {}, false, {}},
      {"PNG under the .CUR name", TMake::Png, small, true, {12, 8}},
      {"icon file", TMake::Ico, small, true, {12, 8}},
      {"largest accepted", TMake::Png, square, true, {128, 128}},
      {"one pixel too wide", TMake::Png, large, false, {}},
      {"garbage bytes", TMake::Garbage, {}, false, {}},
      {"empty file", TMake::Empty, {}, false, {}},
      {"a folder of that name", TMake::Folder, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case gets a fresh temporary folder, so a file from an earlier case cannot affect the
    // next.
    QTemporaryDir dir;
    const QString path = dir.filePath(TCursors::kCustomPointFileName);
    switch (c.Make) {
      case TMake::None:
        break;
      case TMake::Png:
        ASSERT_TRUE(c.Image.save(path, "PNG"));
        break;
      case TMake::Ico:
        ASSERT_TRUE(c.Image.save(path, "ICO"));
        break;
      case TMake::Garbage:
      // Garbage and Empty share the file creation; only Garbage writes bytes, so Empty leaves a
      // file of zero length.
      case TMake::Empty: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (c.Make == TMake::Garbage) file.write("\x89PNG\r\n\x1a\n this is not really a picture", 38);
        break;
      }
      case TMake::Folder:
        // A directory takes the file's name, so the path exists but cannot be read as a picture.
        ASSERT_TRUE(QDir(dir.path()).mkdir(TCursors::kCustomPointFileName));
        break;
    }
    const TCursors cursors(dir.path());
    EXPECT_EQ(cursors.CustomPoint(), c.Replaces);
    const QCursor point = cursors.Cursor(TCursors::kPoint);
    ASSERT_EQ(point.shape(), Qt::BitmapCursor);
    if (c.Replaces) {
      // The expected hot spot is the picture's centre: a 24×16 file gives (12, 8).
      EXPECT_EQ(ImageOf(point), c.Image.convertToFormat(QImage::Format_ARGB32));
      EXPECT_EQ(point.hotSpot(), c.Hot);
      EXPECT_EQ(ImageOf(cursors.For(TToolCursor::Point)), ImageOf(point));
    } else {
      EXPECT_EQ(ImageOf(point), ownPoint);
      // (15, 15) is the built-in point's hot spot, as in the first test.
      EXPECT_EQ(point.hotSpot(), QPoint(15, 15));
    }
  }
}

}  // namespace
}  // namespace vt
