// The preview window: the whole paper fitted to the window, the red frame of the view,
// and presses and drags that move the view.
#include "ui/preview_window.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/ui_fixture.h"

namespace vt {
namespace {

class PreviewWindowTest : public test::TMainFixture {
 protected:
  void SetUp() override {
    TMainFixture::SetUp();
    preview = main->findChild<TPreviewWindow*>("PreviewWindow");
    ASSERT_NE(preview, nullptr);
    preview->resize(300, 200);
    preview->show();
    QApplication::processEvents();
  }

  // The paper point at the document window's centre.
  TPointI ViewCentre() {
    TDrawWindow* w = main->ActiveDrawWindow();
    const TViewSize c = w->ClientSize();
    return w->Paper().Display.WindowToPaper(c, {c.w / 2, c.h / 2});
  }

  int RedPixels() {
    int n = 0;
    const QImage& shown = preview->Shown();
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, y) & 0xFFFFFF) == 0xFF0000u) ++n;
    return n;
  }

  TPreviewWindow* preview = nullptr;
};

TEST_F(PreviewWindowTest, ATallPaperFillsTheHeightCentredAndAWidePaperTheWidth) {
  struct Case {
    int w, h;
    QRect box;
  };
  // The window's client is 300 x 200.
  for (const Case& c : {Case{400, 800, QRect(100, 0, 100, 200)}, Case{1200, 300, QRect(0, 62, 300, 75)}}) {
    OpenPaper(c.w, c.h);
    preview->ShowPreview();
    EXPECT_EQ(preview->PaintBox()->geometry(), c.box) << c.w << "x" << c.h;
    EXPECT_EQ(preview->Shown().size(), c.box.size());
  }
}

TEST_F(PreviewWindowTest, APressMovesTheViewThereAndTheFrameFollows) {
  TDrawWindow* window = OpenPaper(1200, 800);
  window->ZoomAtCentre(TZoomStep::In, false);
  window->ZoomAtCentre(TZoomStep::In, false);  // 200 %: the view shows part of the paper
  preview->ShowPreview();
  ASSERT_GT(RedPixels(), 0);
  const double r = 1200.0 / preview->Shown().width();
  const QPoint at(90, 60);
  QTest::mousePress(preview->PaintBox(), Qt::LeftButton, {}, at);
  EXPECT_NEAR(ViewCentre().x, at.x() * r, 2);
  EXPECT_NEAR(ViewCentre().y, at.y() * r, 2);
  // The frame's middle is where the press was.
  const QImage& shown = preview->Shown();
  int left = shown.width(), right = -1;
  for (int x = 0; x < shown.width(); ++x)
    if ((shown.pixel(x, at.y()) & 0xFFFFFF) == 0xFF0000u)
      left = std::min(left, x), right = std::max(right, x);
  ASSERT_LT(left, right);
  EXPECT_NEAR((left + right) / 2.0, at.x(), 2);
  // Dragging far beyond the edge moves the view only as far as the bars allow.
  QTest::mouseMove(preview->PaintBox(), QPoint(5000, 5000));
  QTest::mouseRelease(preview->PaintBox(), Qt::LeftButton, {}, QPoint(5000, 5000));
  EXPECT_EQ(window->HorizontalBar()->value(), window->HorizontalBar()->maximum());
  EXPECT_EQ(window->VerticalBar()->value(), window->VerticalBar()->maximum());
}

TEST_F(PreviewWindowTest, ARotatedViewShowsItsTurnedFrameAndAPressMovesItsCentre) {
  TDrawWindow* window = OpenPaper(600, 400);
  window->ZoomAtCentre(TZoomStep::In, false);
  window->Paper().Display.RotateDrag(window->ClientSize(), 0.5f);
  window->Refresh();
  ASSERT_TRUE(window->Paper().Display.Rotated());
  EXPECT_GT(RedPixels(), 0);
  const double r = 600.0 / preview->Shown().width();
  QTest::mouseClick(preview->PaintBox(), Qt::LeftButton, {}, QPoint(40, 30));
  EXPECT_NEAR(window->Paper().Display.CentreX, std::trunc(40 * r), 1);
  EXPECT_NEAR(window->Paper().Display.CentreY, std::trunc(30 * r), 1);
  // Alt released in the preview ends the rotation.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  QApplication::sendEvent(preview, &release);
  EXPECT_FALSE(window->Paper().Display.Rotated());
}

TEST_F(PreviewWindowTest, WithoutADocumentThereIsNothingToShowOrMove) {
  preview->ShowPreview();
  EXPECT_TRUE(preview->Shown().isNull());
  QTest::mouseClick(preview->PaintBox(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(preview->Shown().isNull());
  // The last document closing clears it again.
  OpenPaper(100, 100);
  preview->ShowPreview();
  EXPECT_FALSE(preview->Shown().isNull());
  main->ActiveDrawWindow()->parentWidget()->close();
  QTRY_VERIFY(preview->Shown().isNull());
}

}  // namespace
}  // namespace vt
