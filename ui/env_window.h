#pragma once

#include <functional>

#include <QDialog>

#include "document/ui_text.h"
#include "platform/qt_pressure_source.h"

class QLabel;
class QPushButton;
class QSlider;

namespace vt {

class TSettingsStore;

// The environment settings: the JPEG save quality, chosen here, and the grid width and
// the tablet correction rectangle, kept here and stored but without controls. Values are
// read from the settings store when the window is made (each only when present) and
// written when OK is pressed and when the window goes.
class TEnvWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int DefaultJpegQuality = 80;
  static constexpr int DefaultGridWidth = 25;

  // onApplied runs after OK has taken the new values.
  TEnvWindow(TSettingsStore& settings, std::function<void()> onApplied, QWidget* parent = nullptr);
  ~TEnvWindow() override;

  void SetTexts(TLanguage language);
  // Sets the track bar to the stored quality and shows the window, modal, centred on the
  // given screen rectangle.
  void Open(const QRect& screen);

  int JpegQuality() const { return jpegQuality_; }
  int GridWidth() const { return gridWidth_; }
  bool TabletCorrect() const { return tabletCorrect_; }
  // The rectangle the tablet is opened with: the correction when it is on, else the whole
  // tablet.
  TTabletMapping TabletMapping() const;

 private:
  void ShowPosition(int position);
  void OkClick();
  void Write();

  TSettingsStore& settings_;
  std::function<void()> onApplied_;
  int jpegQuality_ = DefaultJpegQuality;
  int gridWidth_ = DefaultGridWidth;
  bool tabletCorrect_ = false;
  TTabletMapping correction_;
  QLabel* labelJpeg_ = nullptr;
  QSlider* trackBarJpeg_ = nullptr;
  QLabel* label2_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vt
