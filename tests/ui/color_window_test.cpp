// The colour window driven through its paint boxes with the mouse, as a person uses it:
// the brush colour, what the next stroke records, what the boxes show and what the
// settings store keeps are what the tests look at.
#include "ui/color_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/colour_square.h"
#include "tests/ui/ui_fixture.h"

namespace vt {
namespace {

// The colour of every stroke record in the stream, in order.
std::vector<std::uint32_t> StrokeColours(const TEventPacket& stream) {
  TEventPacket copy;
  copy.Stream().WriteBytes(stream.Stream().Memory(), stream.Stream().Size());
  std::vector<std::uint32_t> colours;
  while (copy.Stream().Remaining() > 0 && copy.PeekRecord().check == TRecordCheck::Complete) {
    const std::uint16_t code = copy.ReadCode();
    if (code == static_cast<std::uint16_t>(TEventKind::EndOfEvents)) break;
    if (code <= static_cast<std::uint16_t>(TEventKind::StrokeNewBlur)) {
      TStrokeParams params;
      TEventPoint first;
      copy.ReadStrokeBegin(params, first);
      colours.push_back(params.colour);
      bool last = false;
      while (copy.InStroke()) copy.ReadStrokePoint(last);
    } else {
      copy.ReadArgs(code);
    }
  }
  return colours;
}

std::uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// The centre of palette entry n (0..15).
QPoint Swatch(int n) { return QPoint((n / 8) * SwatchWidth + 10, (n % 8) * SwatchHeight + 6); }

class ColorWindowTest : public test::TMainFixture {
 protected:
  void SetUp() override {
    TMainFixture::SetUp();
    CreateWindow();
  }

  // The window belongs to the main window, as in the program.
  void CreateWindow() {
    colour = new TColorWindow(*main, main.get());
    colour->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(colour));
  }

  QWidget* Box(const char* name) { return colour->findChild<QWidget*>(QString::fromLatin1(name)); }

  void Send(QWidget* box, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), box->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
  }
  void Click(const char* name, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    Send(Box(name), QEvent::MouseButtonPress, pos, button, button);
    Send(Box(name), QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
  }
  void Press(const char* name, QPoint pos) {
    Send(Box(name), QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
  }
  void Drag(const char* name, QPoint pos) {
    Send(Box(name), QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
  }
  void Release(const char* name, QPoint pos) {
    Send(Box(name), QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
  }
  void Hover(const char* name, QPoint pos) {
    Send(Box(name), QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
  }

  QImage Shot(const char* name) { return Box(name)->grab().toImage(); }
  std::uint32_t BrushColour() { return main->Brush().Colour(); }

  TColorWindow* colour = nullptr;
};

// ---- The square and the strip ---------------------------------------------------------------

TEST_F(ColorWindowTest, ASquareClickSetsTheBrushColourTheNextStrokeRecords) {
  ASSERT_NE(OpenPaper(200, 150), nullptr);
  main->Brush().SetColour(0x000000);
  QSignalSpy refreshes(main.get(), &TVTMain::ToolWindowsRefresh);

  Click("PaintBox2", QPoint(10, 40));
  Click("PaintBox1", QPoint(100, 30));
  const std::uint32_t expected = PickedColour(HueColour(40), 100, 30);
  ASSERT_NE(expected, 0u);
  EXPECT_EQ(BrushColour(), expected);
  EXPECT_GE(refreshes.count(), 1);
  EXPECT_EQ(Rgb(Shot("PaintBox4"), 20, 12), expected);
  // After the click the main window takes the pen again.
  QApplication::processEvents();
  EXPECT_TRUE(main->isActiveWindow());

  Mouse(QEvent::MouseButtonPress, Client(20, 60), Qt::LeftButton);
  for (int x = 21; x <= 60; ++x) Mouse(QEvent::MouseMove, Client(x, 60), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Client(60, 60), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(StrokeColours(main->ActiveDrawWindow()->Document().OwnStream()),
            std::vector<std::uint32_t>{expected});
}

// Whatever the hue, the left corners are exact white and black, and a drag that leaves
// the square keeps the position on its border until the button comes up.
TEST_F(ColorWindowTest, CornersAreExactAndDragsOutsideStayOnTheBorder) {
  for (const int row : {0, 50, 127}) {
    SCOPED_TRACE(row);
    Click("PaintBox2", QPoint(10, row));
    const std::uint32_t hue = HueColour(row);
    Click("PaintBox1", QPoint(0, 0));
    EXPECT_EQ(BrushColour(), 0xFFFFFFu);
    Click("PaintBox1", QPoint(0, 127));
    EXPECT_EQ(BrushColour(), 0x000000u);

    Press("PaintBox1", QPoint(60, 60));
    EXPECT_EQ(BrushColour(), PickedColour(hue, 60, 60));
    Drag("PaintBox1", QPoint(-30, -30));
    EXPECT_EQ(BrushColour(), 0xFFFFFFu);
    Drag("PaintBox1", QPoint(-5, 400));
    EXPECT_EQ(BrushColour(), 0x000000u);
    Drag("PaintBox1", QPoint(500, -8));
    EXPECT_EQ(BrushColour(), PickedColour(hue, 127, 0));
    Drag("PaintBox1", QPoint(64, 300));
    EXPECT_EQ(BrushColour(), PickedColour(hue, 64, 127));
    EXPECT_EQ(colour->Place(), (TSquarePlace{row, 64, 127}));
    Release("PaintBox1", QPoint(64, 300));
    Hover("PaintBox1", QPoint(10, 10));
    EXPECT_EQ(colour->Place(), (TSquarePlace{row, 64, 127}));
  }
}

TEST_F(ColorWindowTest, TheHueStripRebuildsTheSquareAndKeepsThePosition) {
  Click("PaintBox1", QPoint(90, 20));
  Press("PaintBox2", QPoint(5, 64));
  EXPECT_EQ(BrushColour(), PickedColour(HueColour(64), 90, 20));
  Drag("PaintBox2", QPoint(30, -40));
  EXPECT_EQ(BrushColour(), PickedColour(HueColour(0), 90, 20));
  Drag("PaintBox2", QPoint(-3, 900));
  EXPECT_EQ(BrushColour(), PickedColour(HueColour(127), 90, 20));
  Release("PaintBox2", QPoint(-3, 900));
  Hover("PaintBox2", QPoint(5, 30));
  EXPECT_EQ(colour->Place(), (TSquarePlace{127, 90, 20}));

  // The boxes show the core's pictures: the square of the new hue (away from the
  // position marker) and the strip, whose right column carries the hues.
  const QImage square = Shot("PaintBox1");
  const QImage strip = Shot("PaintBox2");
  for (const QPoint p : {QPoint(10, 100), QPoint(127, 0), QPoint(40, 70), QPoint(0, 127)})
    EXPECT_EQ(Rgb(square, p.x(), p.y()), SquarePixel(HueColour(127), p.x(), p.y())) << p.x() << "," << p.y();
  for (const int y : {0, 30, 64, 127}) EXPECT_EQ(Rgb(strip, 19, y), HueColour(y)) << y;
}

// ---- The palette --------------------------------------------------------------------------

TEST_F(ColorWindowTest, AFreshStoreGivesSixteenGreysALeftClickTakesOneAndLocatesIt) {
  QSignalSpy refreshes(main.get(), &TVTMain::ToolWindowsRefresh);
  const QImage shown = Shot("PaintBox3");
  for (int n = 0; n < PaletteEntries; ++n) {
    SCOPED_TRACE(n);
    const std::uint32_t g = 133 + 5 * static_cast<std::uint32_t>(n);
    const std::uint32_t grey = g << 16 | g << 8 | g;
    EXPECT_EQ(Rgb(shown, Swatch(n).x(), Swatch(n).y()), grey);
    Click("PaintBox3", Swatch(n));
    EXPECT_EQ(BrushColour(), grey);
    EXPECT_EQ(colour->Place(), LocateColour(grey));
  }
  EXPECT_EQ(refreshes.count(), PaletteEntries);
}

TEST_F(ColorWindowTest, ARightClickStoresTheBrushColourInTheEntry) {
  Click("PaintBox2", QPoint(10, 90));
  Click("PaintBox1", QPoint(100, 30));
  const std::uint32_t picked = BrushColour();
  QSignalSpy refreshes(main.get(), &TVTMain::ToolWindowsRefresh);
  Click("PaintBox3", Swatch(10), Qt::RightButton);
  EXPECT_EQ(BrushColour(), picked);
  EXPECT_EQ(refreshes.count(), 0);
  EXPECT_EQ(Rgb(Shot("PaintBox3"), Swatch(10).x(), Swatch(10).y()), picked);

  Click("PaintBox3", Swatch(0));
  EXPECT_EQ(BrushColour(), 0x858585u);
  Click("PaintBox3", Swatch(10));
  EXPECT_EQ(BrushColour(), picked);
  EXPECT_EQ(colour->Place(), LocateColour(picked));
  // Clicks beyond the swatches' rows fall on the last row.
  Click("PaintBox3", QPoint(30, 95), Qt::RightButton);
  EXPECT_EQ(colour->Palette()[15], picked);
}

// The palette and the window's place survive in the settings store: read at creation,
// written when the window goes with the main window.
TEST_F(ColorWindowTest, PaletteAndPlaceAreReadAtCreationAndWrittenAtDestruction) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // No stored place: the right edge of the work area, above the brush window.
  EXPECT_EQ(colour->x() + colour->width(), area.right() + 1);
  EXPECT_LE(colour->y() + colour->height() + 128, area.bottom() + 1);

  delete colour;
  settings.WriteInteger(kSettingsRootKey, "PaletteRGB2", 0x7F336699);
  settings.WriteInteger(kSettingsRootKey, "PaletteRGB9", -1);
  settings.WriteInteger(kSettingsRootKey, "ColorX", area.left() + 30);
  settings.WriteInteger(kSettingsRootKey, "ColorY", area.top() + 40);
  CreateWindow();
  EXPECT_EQ(colour->pos(), area.topLeft() + QPoint(30, 40));
  Click("PaintBox3", Swatch(1));
  EXPECT_EQ(BrushColour(), 0x336699u);
  Click("PaintBox3", Swatch(8));
  EXPECT_EQ(BrushColour(), 0xFFFFFFu);

  Click("PaintBox2", QPoint(10, 20));
  Click("PaintBox1", QPoint(70, 50));
  const std::uint32_t picked = BrushColour();
  Click("PaintBox3", Swatch(15), Qt::RightButton);
  colour->move(area.topLeft() + QPoint(50, 60));
  main->close();
  main.reset();

  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "PaletteRGB16", -1), static_cast<std::int32_t>(picked));
  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "PaletteRGB2", -1), 0x336699);
  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "PaletteRGB1", -1), 0x858585);
  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "ColorX", -1), area.left() + 50);
  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "ColorY", -1), area.top() + 60);
}

// ---- Colours from elsewhere -----------------------------------------------------------------

TEST_F(ColorWindowTest, ATakenColourIsLocatedAndShownOnThePaperColourWithoutTouchingTheBrush) {
  main->Brush().SetColour(0x000000);
  QSignalSpy refreshes(main.get(), &TVTMain::ToolWindowsRefresh);
  colour->TakeColour(0x3366CC);
  EXPECT_EQ(colour->Place(), LocateColour(0x3366CC));
  EXPECT_EQ(BrushColour(), 0x000000u);
  EXPECT_EQ(refreshes.count(), 0);
  QImage box = Shot("PaintBox4");
  EXPECT_EQ(Rgb(box, 20, 12), 0x3366CCu);
  EXPECT_EQ(Rgb(box, 3, 3), 0xFFFFFFu);  // no paper: white behind the disc
  EXPECT_EQ(Rgb(box, 0, 0), 0x606060u);  // the grey frame

  TDrawWindow* window = OpenPaper(100, 80);
  ASSERT_NE(window, nullptr);
  window->Paper().LayerManager->SetBackColor(0x00FF00);
  colour->Refresh();
  box = Shot("PaintBox4");
  EXPECT_EQ(Rgb(box, 20, 12), 0x000000u);  // the brush colour again
  EXPECT_EQ(Rgb(box, 3, 3), 0x00FF00u);
}

TEST_F(ColorWindowTest, TextsFollowTheLanguage) {
  main->SetLanguage(TLanguage::English);
  EXPECT_EQ(colour->windowTitle(), QStringLiteral("Color Palette"));
  EXPECT_EQ(Box("PaintBox3")->toolTip(), QString::fromUtf8(txt::ColorPaletteHint.en));
  EXPECT_EQ(Box("PaintBox4")->toolTip(), QString::fromUtf8(txt::ColorCurrentHint.en));
  main->SetLanguage(TLanguage::Japanese);
  EXPECT_EQ(colour->windowTitle(), QStringLiteral("カラーパレット"));
  EXPECT_EQ(Box("PaintBox4")->toolTip(), QStringLiteral("現在選択されている色です。"));
}

}  // namespace
}  // namespace vt
