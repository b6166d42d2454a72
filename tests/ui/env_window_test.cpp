// The environment window and the selection list, through their widgets.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "layers/select_mng.h"
#include "tests/ui/ui_fixture.h"
#include "ui/env_window.h"
#include "ui/select_window.h"

namespace vt {
namespace {

// An empty store gives quality 80 and a slider from 1 to 100, ticked every 10, whose label echoes
// its value as [n%]. Cancel hides the window and keeps the old value. OK applies the new value
// once and writes it to the store.
TEST(EnvWindow, AFreshStoreGivesQualityEightyAndCancelKeepsTheOldValue) {
  TMemorySettingsStore settings;
  int applied = 0;
  // The callback counts how often the window applies its values to the program.
  auto window = std::make_unique<TEnvWindow>(settings, [&] { ++applied; });
  window->Open(QRect(0, 0, 1000, 800));
  auto* bar = window->findChild<QSlider*>("TrackBarJpeg");
  auto* label = window->findChild<QLabel*>("Label2");
  ASSERT_TRUE(bar && label);
  EXPECT_EQ(window->JpegQuality(), 80);
  EXPECT_EQ(bar->value(), 80);
  EXPECT_EQ(label->text(), "[80%]");
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->tickInterval(), 10);

  bar->setValue(35);
  EXPECT_EQ(label->text(), "[35%]");
  QTest::mouseClick(window->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->JpegQuality(), 80);
  EXPECT_EQ(applied, 0);
  // Reopening puts the slider back to the stored 80, since Cancel discarded 35.
  window->Open(QRect());
  EXPECT_EQ(bar->value(), 80);
  EXPECT_EQ(label->text(), "[80%]");

  bar->setValue(42);
  QTest::mouseClick(window->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  EXPECT_EQ(window->JpegQuality(), 42);
  EXPECT_EQ(applied, 1);
  // Stored at once: a program that does not end normally keeps it too.
  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "JpegQuality", 0), 42);
}

// Values written into the store before a window is built are read back by it; a second window sees
// what the first one stored through OK.
TEST(EnvWindow, ValuesSurviveARestartOfTheWindowAndBadStoredValuesArePulledIntoRange) {
  TMemorySettingsStore settings;
  settings.WriteInteger(kSettingsRootKey, "GridWidth", 40);
  settings.WriteBool(kSettingsRootKey, "TabletCorrect", true);
  settings.WriteInteger(kSettingsRootKey, "TabletCorrectX", 10);
  settings.WriteInteger(kSettingsRootKey, "TabletCorrectY", 20);
  settings.WriteInteger(kSettingsRootKey, "TabletCorrectWidth", 50);
  settings.WriteInteger(kSettingsRootKey, "TabletCorrectHeight", 60);
  {
    TEnvWindow window(settings, nullptr);
    window.Open(QRect());
    window.findChild<QSlider*>("TrackBarJpeg")->setValue(64);
    QTest::mouseClick(window.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  }
  TEnvWindow again(settings, nullptr);
  EXPECT_EQ(again.JpegQuality(), 64);
  EXPECT_EQ(again.GridWidth(), 40);
  EXPECT_TRUE(again.TabletCorrect());
  const TTabletMapping m = again.TabletMapping();
  EXPECT_EQ(m.x, 10);
  EXPECT_EQ(m.y, 20);
  EXPECT_EQ(m.width, 50);
  EXPECT_EQ(m.height, 60);

  // A stored quality of 4000 must come back clamped to 100; a width of 0 is written with the
  // correction turned off.
  settings.WriteInteger(kSettingsRootKey, "JpegQuality", 4000);
  settings.WriteInteger(kSettingsRootKey, "TabletCorrectWidth", 0);
  settings.WriteBool(kSettingsRootKey, "TabletCorrect", false);
  TEnvWindow edited(settings, nullptr);
  EXPECT_EQ(edited.JpegQuality(), 100);
  EXPECT_TRUE(edited.TabletMapping().Full());  // correction off: the whole tablet
}

TEST(TabletMapping, TheCorrectionRectangleIsStretchedOverTheScreen) {
  const QRectF screen(100, 0, 1000, 800);
  struct Case {
    TTabletMapping mapping;
    QPointF in, out;
  };
  for (const Case& c : {
           Case{{}, {350, 200}, {350, 200}},                              // full mapping: unchanged
           Case{{0, 0, 50, 50}, {350, 200}, {600, 400}},                  // top-left quarter fills the screen
           Case{{50, 50, 50, 50}, {600, 400}, {100, 0}},                  // its centre is the screen's corner
           Case{{10, 0, 80, 100}, {200, 400}, {100 + (0.1 - 0.1) / 0.8 * 1000, 400}},
           Case{{0, 0, 0, 100}, {110, 0}, {1100, 0}},                     // a zero width is taken as 1 %
       }) {
    // The expected values follow a single rule: the point's fraction across the screen, less the
    // rectangle's start percentage, divided by its size percentage, scaled back to the screen. In
    // the second case x = (350 − 100) / 1000 = 0.25, and (0.25 − 0) / 0.5 = 0.5 gives 100 + 500 =
    // 600. In the last case a width of 0 acts as 1 %, so 0.01 / 0.01 = 1 gives 1100.
    const QPointF p = TQtPressureSource::Map(c.mapping, c.in, screen);
    EXPECT_NEAR(p.x(), c.out.x(), 1e-6) << c.mapping.x << "," << c.mapping.width;
    EXPECT_NEAR(p.y(), c.out.y(), 1e-6) << c.mapping.y << "," << c.mapping.height;
  }
}

class SmallWindowsTest : public test::TMainFixture {};

TEST_F(SmallWindowsTest, TheProgramUsesTheStoredQualityAndTabletCorrection) {
  // The fixture's window is closed and destroyed, so the following SetUp builds a new one that
  // reads the values written next.
  main->close();
  main.reset();
  settings.WriteInteger(kSettingsRootKey, "JpegQuality", 55);
  settings.WriteBool(kSettingsRootKey, "TabletCorrect", true);
  settings.WriteInteger(kSettingsRootKey, "TabletCorrectWidth", 50);
  SetUp();
  EXPECT_EQ(main->JpegQuality(), 55);
  // Only the width is checked, as it is the one correction field written besides the switch
  // itself.
  EXPECT_EQ(main->Tablet()->Mapping().width, 50);
  // The menu item opens the window; OK applies a new quality to the program at once.
  main->findChild<QAction*>("EnvWinItem")->trigger();
  auto* env = main->findChild<TEnvWindow*>("EnvWindow");
  ASSERT_TRUE(env && env->isVisible());
  env->findChild<QSlider*>("TrackBarJpeg")->setValue(91);
  QTest::mouseClick(env->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  // The program's quality changes when OK is clicked, without a restart.
  EXPECT_EQ(main->JpegQuality(), 91);
}

TEST_F(SmallWindowsTest, TheSelectionListShowsStoredSelectionsAndAClickMakesOneCurrent) {
  TDrawWindow* w = OpenPaper(100, 80);
  TSelectMng& selection = *w->Paper().Selection;
  const std::vector<TPointI> square{{10, 10}, {60, 10}, {60, 60}, {10, 60}};
  selection.SelectPolygon(0, square, 0);
  selection.StoreSelection(0);  // slot 1 holds the square; slot 0 is empty and current
  auto* list = main->findChild<TSelectWindow*>("SelectWindow");
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isVisible());  // no command shows it
  EXPECT_FALSE(list->RefreshTimer()->isActive());
  list->show();
  EXPECT_TRUE(list->RefreshTimer()->isActive());
  // The list refreshes every 250 ms, and only while it is shown.
  EXPECT_EQ(list->RefreshTimer()->interval(), 250);
  const QImage& image = list->Image();
  // Cells appear to be 50 pixels tall: slot 0 covers y 0–49 and slot 1 covers y 50–99, which is
  // why y 25 and y 75 pick the two slots.
  ASSERT_EQ(image.size(), QSize(50, 300));
  // The current cell is framed in red; the empty slot is darkened; below the stored
  // cells the list's background shows.
  EXPECT_EQ(image.pixel(0, 25), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(25, 200), qRgb(192, 192, 255));
  EXPECT_NE(image.pixel(25, 75), qRgb(192, 192, 255));  // slot 1's preview
  EXPECT_NE(image.pixel(2, 75), image.pixel(2, 25));

  QWidget* box = list->findChild<QWidget*>("PaintBox1");
  ASSERT_NE(box, nullptr);
  // A release at y 70 lands in slot 1's cell, which must then become current and take the red
  // frame.
  QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(20, 70));
  EXPECT_EQ(selection.CurrentSlot(), 1);
  EXPECT_EQ(list->Image().pixel(0, 75), qRgb(255, 0, 0));
  list->hide();
  EXPECT_FALSE(list->RefreshTimer()->isActive());
}

}  // namespace
}  // namespace vt
