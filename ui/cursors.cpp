#include "ui/cursors.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <optional>

// Resources of a static library are registered by hand, and the registration function
// lives in the global namespace.
static void InitCursorResources() { Q_INIT_RESOURCE(cursors); }

namespace vt {

namespace {

struct TOwnCursor {
  int Index;
  const char* Resource;
  int HotX, HotY;
};

// The images are 32 x 32, black with a white outline so they show on any colour; the hot
// spot is the pixel that acts: the centre of a lens or of the brush point, the tip of the
// dropper, of the paint drop and of the blade.
constexpr TOwnCursor kOwnCursors[] = {
    {TCursors::kPlus, ":/cursors/plus.xpm", 12, 12},   {TCursors::kMinus, ":/cursors/minus.xpm", 12, 12},
    {TCursors::kSpoit, ":/cursors/spoit.xpm", 1, 30},  {TCursors::kPoint, ":/cursors/point2.xpm", 15, 15},
    {TCursors::kDust, ":/cursors/dust.xpm", 16, 18},   {TCursors::kFilling, ":/cursors/filling.xpm", 27, 28},
    {TCursors::kCutter, ":/cursors/cutter.xpm", 3, 3},
};

// The user's file is read by its content whatever its name says, and only when it is small:
// its declared size is checked before anything is decoded, and the decoder may not allocate
// more than a small image needs.
std::optional<QCursor> ReadCustomPoint(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > TCursors::kMaxCustomFileBytes) return std::nullopt;
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(1);  // megabytes; a 256 x 256 image needs a quarter of that
  const QSize declared = reader.size();
  if (declared.isValid() &&
      (declared.width() > TCursors::kMaxCustomSide || declared.height() > TCursors::kMaxCustomSide))
    return std::nullopt;
  const QImage image = reader.read();
  if (image.isNull() || image.width() > TCursors::kMaxCustomSide || image.height() > TCursors::kMaxCustomSide)
    return std::nullopt;
  return QCursor(QPixmap::fromImage(image), image.width() / 2, image.height() / 2);
}

}  // namespace

TCursors::TCursors(const QString& dataFolder) {
  InitCursorResources();
  for (const TOwnCursor& c : kOwnCursors)
    cursors_[c.Index - kPlus] = QCursor(QPixmap(QString::fromLatin1(c.Resource)), c.HotX, c.HotY);
  cursors_[kHandPoint - kPlus] = QCursor(Qt::PointingHandCursor);
  cursors_[kSizeAll - kPlus] = QCursor(Qt::SizeAllCursor);
  cursors_[kCross - kPlus] = QCursor(Qt::CrossCursor);
  if (dataFolder.isEmpty()) return;
  if (std::optional<QCursor> custom = ReadCustomPoint(dataFolder + "/" + kCustomPointFileName)) {
    cursors_[kPoint - kPlus] = *custom;
    customPoint_ = true;
  }
}

QCursor TCursors::Cursor(int index) const {
  if (index < kPlus || index > kCross) return QCursor(Qt::ArrowCursor);
  return cursors_[index - kPlus];
}

int TCursors::IndexFor(TToolCursor cursor) {
  switch (cursor) {
    case TToolCursor::Plus:
      return kPlus;
    case TToolCursor::Minus:
      return kMinus;
    case TToolCursor::Spoit:
      return kSpoit;
    case TToolCursor::Point:
      return kPoint;
    case TToolCursor::Scroll:
    case TToolCursor::Move:
      return kSizeAll;
    case TToolCursor::Shape:
      return kCross;
  }
  return 0;
}

QCursor TCursors::For(TToolCursor cursor) const { return Cursor(IndexFor(cursor)); }

}  // namespace vt
