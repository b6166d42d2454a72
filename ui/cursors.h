#pragma once

#include <QCursor>
#include <QString>

#include <array>

#include "brush/tool_mode.h"

namespace vt {

// The program's screen cursors by number: 5 to 11 are its own images (a magnifier with a
// plus and with a minus, the eyedropper, the brush point, the dust box, the paint bucket
// and the cutter knife), 12 to 14 the system's pointing hand, size-all arrows and cross.
// A picture the user puts in the data folder as "MYPOINT.CUR" (any image format Qt reads,
// at most kMaxCustomSide pixels a side) replaces the brush point, its hot spot in the
// middle. Needs a QGuiApplication.
class TCursors {
 public:
  static constexpr int kPlus = 5;
  static constexpr int kMinus = 6;
  static constexpr int kSpoit = 7;
  static constexpr int kPoint = 8;
  static constexpr int kDust = 9;
  static constexpr int kFilling = 10;
  static constexpr int kCutter = 11;
  static constexpr int kHandPoint = 12;
  static constexpr int kSizeAll = 13;
  static constexpr int kCross = 14;
  static constexpr int kMaxCustomSide = 256;
  static constexpr qint64 kMaxCustomFileBytes = 4 << 20;
  static constexpr const char* kCustomPointFileName = "MYPOINT.CUR";

  explicit TCursors(const QString& dataFolder);

  // The cursor of that number; the arrow for any other number.
  QCursor Cursor(int index) const;
  // The cursor of a tool state.
  QCursor For(TToolCursor cursor) const;
  static int IndexFor(TToolCursor cursor);
  // Whether MYPOINT.CUR was read and replaced the brush point.
  bool CustomPoint() const { return customPoint_; }

 private:
  std::array<QCursor, kCross - kPlus + 1> cursors_;
  bool customPoint_ = false;
};

}  // namespace vt
