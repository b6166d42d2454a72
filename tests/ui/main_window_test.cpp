#include "ui/main_window.h"

#include <QApplication>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "brush/memory_settings_store.h"

namespace vt {
namespace {

TEST(VTMain, OpensTitledWithAnEmptyDocumentAreaAndClosesCleanly) {
  TMemorySettingsStore settings;
  auto* window = new TVTMain(settings);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  QApplication::processEvents();
  EXPECT_EQ(window->windowTitle(), QString("vellumTide " VT_VERSION));
  ASSERT_NE(window->DocumentArea(), nullptr);
  EXPECT_TRUE(window->DocumentArea()->subWindowList().isEmpty());
  EXPECT_TRUE(window->close());
  QApplication::processEvents();
}

}  // namespace
}  // namespace vt
