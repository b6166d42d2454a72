// The tool box through its widget: tools chosen by their cells, the zoom cells acting on
// the view, the rotate cell ending rotation, the hidden list.
#include "ui/tools_window.h"

#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace vt {
namespace {

class ToolsWindowTest : public test::TMainFixture {
 protected:
  void SetUp() override {
    TMainFixture::SetUp();
    box = main->findChild<TToolsWindow*>("ToolsWindow");
    ASSERT_NE(box, nullptr);
    box->show();
  }

  void Click(QPoint at) { QTest::mouseClick(box, Qt::LeftButton, {}, at); }

  TToolsWindow* box = nullptr;
};

TEST_F(ToolsWindowTest, ACellChoosesItsToolAndTheRectangleRowItsMode) {
  struct Case {
    TToolType type;
    bool fill;
  };
  for (const Case& c :
       {Case{TToolType::Move, true}, Case{TToolType::Eyedropper, true}, Case{TToolType::Rect, false},
        Case{TToolType::Line, true}, Case{TToolType::Rect, true}, Case{TToolType::Brush, true}}) {
    const TIntRect cell = TToolMode::CellRect(c.type, c.fill);
    Click(QPoint(cell.x + cell.w / 2, cell.y + cell.h / 2));
    EXPECT_EQ(main->Tools().Type(), c.type);
    if (c.type == TToolType::Rect) {
      EXPECT_EQ(main->Tools().FillMode(), c.fill);
    }
  }
}

TEST_F(ToolsWindowTest, TheZoomCellsWithoutADocumentChangeOnlyTheToolState) {
  const TToolType before = main->Tools().Type();
  Click(QPoint(15, 137));
  Click(QPoint(47, 137));
  EXPECT_EQ(main->Tools().Type(), before);
  EXPECT_EQ(main->ActiveDrawWindow(), nullptr);
}

TEST_F(ToolsWindowTest, TheZoomCellsZoomTheViewAndTheRotateCellEndsRotation) {
  TDrawWindow* window = OpenPaper(200, 150);
  Click(QPoint(15, 137));
  EXPECT_EQ(window->Paper().Display.ZoomFactor(), 1.5f);
  Click(QPoint(47, 137));
  Click(QPoint(47, 137));
  EXPECT_EQ(window->Paper().Display.ZoomFactor(), 0.5f);
  window->Paper().Display.SetAngle(0.7f);
  Click(QPoint(47, 37));
  EXPECT_FALSE(window->Paper().Display.Rotated());
  // A double click on the hand and rotate row puts the view back as a new paper has it.
  window->Paper().Display.SetAngle(0.3f);
  QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(20, 110));
  EXPECT_FALSE(window->Paper().Display.Rotated());
  EXPECT_EQ(window->Paper().Display.ZoomFactor(), 1.0f);
}

TEST_F(ToolsWindowTest, TheHiddenListReachesTheToolsWithoutACell) {
  auto* list = box->findChild<QListWidget*>("RadioGroup1");
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isVisible());
  box->SelectListItem(10);
  EXPECT_EQ(main->Tools().Type(), TToolType::Freehand);
  box->SelectListItem(6);  // never made: nothing changes
  EXPECT_EQ(main->Tools().Type(), TToolType::Freehand);
  box->SelectListItem(99);
  EXPECT_EQ(main->Tools().Type(), TToolType::Freehand);
}

}  // namespace
}  // namespace vt
