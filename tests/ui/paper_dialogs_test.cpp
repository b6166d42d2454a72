/*
 * Drives the new-paper, resize and resolution dialogs through their real Qt widgets against a fake
 * host that owns at most one drawing document, then checks field values, host callbacks, the
 * settings store and the recorded history bytes. OpenDocument builds the document from the fixed
 * records of Setup, and Expected writes the same records by hand with further ones, so a whole
 * history can be compared byte for byte after OK. The widget helpers find children by type and
 * object name and type or click as a user would, so every check depends on those object names. In
 * each case a dialog is opened with Open() before its fields are used.
 */
#include "ui/new_window.h"
#include "ui/reso_window.h"
#include "ui/size_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "brush/memory_settings_store.h"
#include "tests/support/drawing.h"
#include "ui/paper_dialog_host.h"

namespace vt {
namespace {

using test::Pixels;
using test::Replayed;

// The colour of the one-pixel mark; layer pixels are compared against it, and against kWhite for
// the pixel diagonally below and right of the mark.
constexpr std::uint32_t kMark = 0x204060;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// What the main window does for the dialogs, around one real document.
class TFakeHost : public TPaperDialogHost {
 public:
  // Stays null until OpenDocument fills doc, which the no-document case relies on.
  TDrawDocument* ActiveDocument() override { return doc.get(); }
  // Creates no paper; it only records the requested size so a test can read back what OK asked
  // for.
  void OpenNewPaper(std::int32_t width, std::int32_t height) override { opened.emplace_back(width, height); }
  // Counted so a test can require exactly one change after an accepted OK, and none after a
  // refused one.
  void PaperSizeChanged() override { ++sizeChanges; }
  TSettingsStore& Settings() override { return settings; }
  TLanguage Language() const override { return language; }

  std::unique_ptr<TDrawDocument> doc;
  TMemorySettingsStore settings;
  // Japanese from the start, which is why the captions and titles are compared in Japanese unless
  // SetTexts switches them.
  TLanguage language = TLanguage::Japanese;
  // One (width, height) pair per OpenNewPaper call, in call order.
  std::vector<std::pair<std::int32_t, std::int32_t>> opened;
  int sizeChanges = 0;
};

// The recorded start of a document: a new paper and a 1 x 1 mark at (markX, markY),
// as (kind, payload) pairs so a test can record the same history by hand.
std::vector<std::pair<TEventKind, TEventArgs>> Setup(int w, int h, int markX, int markY) {
  TEventArgs paper;
  paper.w = w;
  paper.h = h;
  TEventArgs mark;
  mark.x = markX;
  mark.y = markY;
  mark.w = 1;
  mark.h = 1;
  mark.colour = kMark;
  TEventArgs band;  // a wider stroke of colour, so a resample has something to blend
  band.x = 0;
  // Five rows below the mark, so neither the mark nor the pixel diagonal to it lies on the band,
  // even after every anchor shift the tests use; with Setup(100, 80, 10, 20) the band covers x
  // 0..49 and y 25..27.
  band.y = markY + 5;
  band.w = w / 2;
  band.h = 3;
  band.colour = 0x8090A0;
  return {{TEventKind::PaperNew, paper}, {TEventKind::RectFill, band}, {TEventKind::RectFill, mark}};
}

// Feeds the Setup records through Paper.Command on stream 0 and engine 0, so StrokeStreams[0]
// holds the same records Expected writes; RecompositeAll then brings the composite up to date with
// the layers before any dialog reads the paper.
void OpenDocument(TFakeHost& host, int w, int h, int markX = 0, int markY = 0) {
  host.doc = std::make_unique<TDrawDocument>();
  TDrawDocument& d = *host.doc;
  for (const auto& [kind, args] : Setup(w, h, markX, markY))
    d.Paper.Command(d.StrokeStreams[0], d.StrokeEngines[0], kind, args);
  d.Paper.RecompositeAll();
}

std::vector<std::uint8_t> Bytes(const TEventPacket& p) {
  // Copies the packet's stream from its first byte to Size(), so two histories compare as whole
  // byte vectors.
  return {p.Stream().Memory(), p.Stream().Memory() + p.Stream().Size()};
}

// The history as the setup plus the given records, written by hand.
std::vector<std::uint8_t> Expected(int w, int h, int markX, int markY,
                                   const std::vector<std::pair<TEventKind, TEventArgs>>& more) {
  // Equality with a document's stream holds only if Command records each setup record exactly as
  // RecordArgs does here; every history comparison relies on that.
  TEventPacket p;
  for (const auto& [kind, args] : Setup(w, h, markX, markY))
    p.RecordArgs(static_cast<std::uint16_t>(kind), args);
  for (const auto& [kind, args] : more) p.RecordArgs(static_cast<std::uint16_t>(kind), args);
  return Bytes(p);
}

std::uint32_t LayerPixel(const TDrawDocument& d, int x, int y) {
  // Reads layer 0 itself, not the composite, and keeps only the low 24 bits so the value compares
  // directly with kMark and kWhite.
  return d.Paper.LayerManager->LayerAt(0).Block().PixelAt(x, y) & 0xFFFFFFu;
}

template <typename T>
T* Child(QWidget& w, const char* name) {
  T* child = w.findChild<T*>(QString::fromLatin1(name));
  // EXPECT rather than ASSERT, since a gtest ASSERT cannot return from a function that returns a
  // value; a missing child is reported and null is returned, and callers that dereference it then
  // crash.
  EXPECT_NE(child, nullptr) << name;
  return child;
}

QLineEdit* Edit(QWidget& w, const char* name) { return Child<QLineEdit>(w, name); }
int Value(QWidget& w, const char* upDown) { return Child<QSpinBox>(w, upDown)->value(); }

// Replaces a field's text by typing, as a user who selected it all.
void Type(QWidget& w, const char* edit, const QString& keys) {
  QLineEdit* e = Edit(w, edit);
  // Selecting everything first makes the typed keys replace the old text, and each key still
  // passes through the field's own key handling.
  e->selectAll();
  QTest::keyClicks(e, keys);
}

// Clicks into a field first, as a user does before typing.
void ClickAndType(QWidget& w, const char* edit, const QString& keys) {
  QTest::mouseClick(Edit(w, edit), Qt::LeftButton);
  Type(w, edit, keys);
}

// Clicks a radio button or check box on its indicator.
void ClickBox(QWidget& w, const char* name) {
  auto* b = Child<QAbstractButton>(w, name);
  ASSERT_NE(b, nullptr);
  // The press lands 6 pixels in from the left edge at mid height, where the indicator is expected
  // to be.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

void Click(QWidget& w, const char* button) {
  auto* b = Child<QAbstractButton>(w, button);
  ASSERT_NE(b, nullptr);
  // click() needs no position, so it works whatever the button's layout.
  b->click();
}

// ---- The number fields -------------------------------------------------------------------

TEST(PaperDialogs, FieldsTakeOnlyDigitsAndRewriteTheNumberOnKeyRelease) {
  TFakeHost host;
  OpenDocument(host, 300, 300);  // 1600 % of 300 still fits
  // The resolution dialog is used because it has both a pixel field (up to 5000) and a percentage
  // field (up to 1600).
  TResoWindow reso(host);
  reso.Open();
  struct Case {
    const char* edit;
    const char* upDown;
    const char* keys;
    int value;
    const char* text;
  };
  // Trace of "0012": the first 0 is rewritten to 1 on release, then "0", "1", "2" append to give
  // 10, 101 and 1012.
  for (const Case& c : {
           Case{"EditPixelX", "UpDownPixelX", "12345", 5000, "5000"},  // 5 characters: the maximum
           Case{"EditPixelX", "UpDownPixelX", "4999", 4999, "4999"},
           Case{"EditPixelX", "UpDownPixelX", "0", 1, "1"},  // clamped to the minimum
           // Each release rewrites: the leading 0 becomes 1 at once.
           Case{"EditPixelX", "UpDownPixelX", "0012", 1012, "1012"},
           Case{"EditPixelX", "UpDownPixelX", "7a-8 x.", 78, "78"},  // other characters refused
           Case{"EditPerX", "UpDownPerX", "99999", 1600, "1600"},
           Case{"EditPerX", "UpDownPerX", "2000", 1600, "1600"},
           Case{"EditPerX", "UpDownPerX", "150", 150, "150"},
       }) {
    // Unchecked before each case, so typing one axis does not rewrite the other and the cases,
    // which share one dialog, stay independent.
    reso.findChild<QCheckBox*>("CheckFixed")->setChecked(false);
    Type(reso, c.edit, QString::fromLatin1(c.keys));
    EXPECT_EQ(Value(reso, c.upDown), c.value) << c.edit << " " << c.keys;
    EXPECT_EQ(Edit(reso, c.edit)->text(), QString::fromLatin1(c.text)) << c.edit << " " << c.keys;
  }

  // Clearing the field leaves 1.
  TNewWindow dialog(host);
  dialog.Open();
  Type(dialog, "EditWidth", "12345");
  EXPECT_EQ(Value(dialog, "UpDownWidth"), 5000);
  // Four backspaces take "5000" through "500", "50" and "5" to an empty field, which reads as 1.
  for (int i = 0; i < 4; ++i) QTest::keyClick(Edit(dialog, "EditWidth"), Qt::Key_Backspace);
  EXPECT_EQ(Value(dialog, "UpDownWidth"), 1);
  EXPECT_EQ(Edit(dialog, "EditWidth")->text(), "1");

  // Keys that reach the up-down control (it holds the focus for its edit) obey the same
  // rules, and the arrow keys step.
  auto* upDown = Child<QSpinBox>(dialog, "UpDownHeight");
  // Keys are sent to the spin box itself; "x" is refused, so the value becomes 65.
  upDown->selectAll();
  QTest::keyClicks(upDown, "6x5");
  EXPECT_EQ(upDown->value(), 65);
  QTest::keyClick(upDown, Qt::Key_Up);
  EXPECT_EQ(upDown->value(), 66);
  QTest::keyClick(upDown, Qt::Key_End);  // the step selected the text
  // With the cursor at the end, "00" makes 6600, which is clamped to 5000.
  QTest::keyClicks(upDown, "00");
  EXPECT_EQ(upDown->value(), 5000);
}

// ---- New paper -------------------------------------------------------------------------

TEST(NewWindow, TabsShowTheStoredSizesAndOkStoresUnderTheCurrentTab) {
  TFakeHost host;
  // Presets are stored for tabs 0 and 2 only; the cases below show the unstored tabs 1 and 4 at
  // 480 x 320.
  host.settings.WriteInteger(kSettingsRootKey, "NewWidth0", 640);
  host.settings.WriteInteger(kSettingsRootKey, "NewHeight0", 400);
  host.settings.WriteInteger(kSettingsRootKey, "NewWidth2", 1024);
  host.settings.WriteInteger(kSettingsRootKey, "NewHeight2", 768);
  // A damaged store cannot ask for a paper the program cannot hold.
  host.settings.WriteInteger(kSettingsRootKey, "NewWidth3", -7);
  host.settings.WriteInteger(kSettingsRootKey, "NewHeight3", 99999);
  TNewWindow dialog(host);
  dialog.Open();
  EXPECT_TRUE(dialog.isVisible());
  auto* tabs = Child<QTabBar>(dialog, "TabControl1");
  // Six tabs: five stored sizes and the clipboard tab.
  ASSERT_EQ(tabs->count(), 6);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(Value(dialog, "UpDownWidth"), 640);
  EXPECT_EQ(Value(dialog, "UpDownHeight"), 400);

  struct Case {
    int tab, width, height;
  };
  for (const Case& c :
       {Case{1, 480, 320}, Case{2, 1024, 768}, Case{3, 1, 5000}, Case{4, 480, 320}, Case{0, 640, 400}}) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.tab).center());
    EXPECT_EQ(tabs->currentIndex(), c.tab);
    EXPECT_EQ(Value(dialog, "UpDownWidth"), c.width) << c.tab;
    EXPECT_EQ(Value(dialog, "UpDownHeight"), c.height) << c.tab;
    EXPECT_EQ(Edit(dialog, "EditWidth")->text(), QString::number(c.width));
  }

  // Only tab 2's keys change: OK stores 800 x 768 under NewWidth2/NewHeight2 and NewWidth0 keeps
  // 640, and the height sent to the host is the tab's stored 768.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
  Type(dialog, "EditWidth", "800");
  Click(dialog, "ButtonOK");
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], std::make_pair(800, 768));
  EXPECT_EQ(host.settings.ReadInteger(kSettingsRootKey, "NewWidth2", 0), 800);
  EXPECT_EQ(host.settings.ReadInteger(kSettingsRootKey, "NewHeight2", 0), 768);
  EXPECT_EQ(host.settings.ReadInteger(kSettingsRootKey, "NewWidth0", 0), 640);

  // The next opening stays on the tab and shows what was stored; Cancel creates nothing.
  dialog.Open();
  // The same tab bar pointer is still valid, so Open keeps the dialog's widgets rather than
  // rebuilding them.
  EXPECT_EQ(tabs->currentIndex(), 2);
  EXPECT_EQ(Value(dialog, "UpDownWidth"), 800);
  Type(dialog, "EditWidth", "300");
  // The typed 300 is neither sent to the host nor stored.
  Click(dialog, "ButtonCancel");
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.settings.ReadInteger(kSettingsRootKey, "NewWidth2", 0), 800);
}

TEST(NewWindow, ClipboardTabTakesThePictureSizeOrFallsBackToTheFirstTab) {
  TFakeHost host;
  host.settings.WriteInteger(kSettingsRootKey, "NewWidth0", 200);
  host.settings.WriteInteger(kSettingsRootKey, "NewHeight0", 100);
  TNewWindow dialog(host);
  dialog.Open();
  auto* tabs = Child<QTabBar>(dialog, "TabControl1");
  QClipboard* clipboard = QGuiApplication::clipboard();

  // Text is not a picture, so choosing the clipboard tab falls back to tab 0 and reloads its
  // stored 200 x 100, discarding the typed 999.
  clipboard->setText("not a picture");
  Type(dialog, "EditWidth", "999");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TNewWindow::ClipboardTab).center());
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(Value(dialog, "UpDownWidth"), 200);
  EXPECT_EQ(Value(dialog, "UpDownHeight"), 100);

  QImage picture(123, 45, QImage::Format_RGB32);
  picture.fill(Qt::red);
  clipboard->setImage(picture);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TNewWindow::ClipboardTab).center());
  EXPECT_EQ(tabs->currentIndex(), TNewWindow::ClipboardTab);
  EXPECT_EQ(Value(dialog, "UpDownWidth"), 123);
  EXPECT_EQ(Value(dialog, "UpDownHeight"), 45);
  Click(dialog, "ButtonOK");
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], std::make_pair(123, 45));
  // The clipboard's size is not a preset.
  EXPECT_FALSE(host.settings.ValueExists(kSettingsRootKey, "NewWidth5"));
  EXPECT_EQ(host.settings.ReadInteger(kSettingsRootKey, "NewWidth0", 0), 200);

  // Opening on the clipboard tab reads the clipboard again; a picture too large for a
  // paper gives the largest side.
  QImage wide(6000, 8, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  clipboard->setImage(wide);
  // The current tab is still the clipboard tab, so Open reads the clipboard again: 6000 x 8 shows
  // as 5000 x 8.
  dialog.Open();
  EXPECT_EQ(Value(dialog, "UpDownWidth"), 5000);
  EXPECT_EQ(Value(dialog, "UpDownHeight"), 8);
  // With the clipboard empty, the next Open falls back to tab 0 and its stored width.
  clipboard->clear();
  dialog.Open();
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(Value(dialog, "UpDownWidth"), 200);
  // Neither OK nor Cancel closed this dialog, so it is hidden here.
  dialog.hide();
}

// ---- Size ------------------------------------------------------------------------------

TEST(SizeWindow, OpenShowsThePaperAndOkResizesAtTheCheckedAnchor) {
  // A 100 x 80 paper grown to 160 x 120: the mark at (10, 20) moves by the anchor's
  // offset (left/top 0, centre new div 2 - old div 2, right/bottom new - old).
  struct Case {
    const char* button;
    int anchor, x, y;
  };
  // Worked centre case: x moves by 160 / 2 - 100 / 2 = 30 and y by 120 / 2 - 80 / 2 = 20, taking
  // (10, 20) to (40, 40); right and bottom move by 60 and 40. The anchors are numbered 0 to 8 row
  // by row.
  for (const Case& c :
       {Case{"RadioTopLeft", 0, 10, 20}, Case{"RadioTop", 1, 40, 20}, Case{"RadioTopRight", 2, 70, 20},
        Case{"RadioLeft", 3, 10, 40}, Case{"RadioCenter", 4, 40, 40}, Case{"RadioRight", 5, 70, 40},
        Case{"RadioBottomLeft", 6, 10, 60}, Case{"RadioBottom", 7, 40, 60},
        Case{"RadioBottomRight", 8, 70, 60}}) {
    // A fresh host and document per case, so every resize starts from the same 100 x 80 history.
    TFakeHost host;
    OpenDocument(host, 100, 80, 10, 20);
    TSizeWindow dialog(host);
    dialog.Open();
    EXPECT_EQ(dialog.windowTitle(), "サイズ変更 - NONAME 100*80");
    EXPECT_EQ(Value(dialog, "UpDownWidth"), 100);
    EXPECT_EQ(Value(dialog, "UpDownHeight"), 80);
    // The centre anchor is checked by default, before any click.
    EXPECT_TRUE(Child<QRadioButton>(dialog, "RadioCenter")->isChecked());
    ClickBox(dialog, c.button);
    EXPECT_EQ(dialog.Anchor(), c.anchor) << c.button;
    Type(dialog, "EditWidth", "160");
    Type(dialog, "EditHeight", "120");
    Click(dialog, "ButtonOK");

    const TDrawDocument& d = *host.doc;
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(host.sizeChanges, 1);
    ASSERT_EQ(d.Paper.Width(), 160);
    ASSERT_EQ(d.Paper.Height(), 120);
    EXPECT_EQ(LayerPixel(d, c.x, c.y), kMark) << c.button;
    EXPECT_EQ(LayerPixel(d, c.x + 1, c.y + 1), kWhite) << c.button;
    TEventArgs resize;
    resize.w = 160;
    resize.h = 120;
    resize.value = static_cast<std::uint8_t>(c.anchor);
    // The history must be the setup followed by one PaperResize carrying the new size and the
    // anchor number, then one UndoClearAll.
    EXPECT_EQ(Bytes(d.StrokeStreams[0]),
              Expected(100, 80, 10, 20, {{TEventKind::PaperResize, resize}, {TEventKind::UndoClearAll, {}}}))
        << c.button;
  }
}

TEST(SizeWindow, AShrunkPaperReplaysFromItsHistory) {
  TFakeHost host;
  // Shrinking 100 x 100 to 50 x 50 at the bottom right shifts both axes by -50, so the mark at
  // (75, 60) lands at (25, 10).
  OpenDocument(host, 100, 100, 75, 60);
  TSizeWindow dialog(host);
  dialog.Open();
  ClickBox(dialog, "RadioBottomRight");
  Type(dialog, "EditWidth", "50");
  Type(dialog, "EditHeight", "50");
  Click(dialog, "ButtonOK");
  TDrawDocument& d = *host.doc;
  ASSERT_EQ(d.Paper.Width(), 50);
  EXPECT_EQ(LayerPixel(d, 25, 10), kMark);
  // The resize dropped the undo rings: undo restores nothing.
  EXPECT_EQ(d.Paper.LayerManager->Undo(0).w, 0);
  // Rebuilding the composite and replaying the history from scratch must give the same pixels.
  d.Paper.RecompositeAll();
  EXPECT_EQ(Replayed(d), Pixels(d.Paper.Composite));
}

TEST(PaperDialogs, OkChangesNothingWhenThePaperCannotTakeTheRecord) {
  // No document, a replay running, a stroke being recorded, a shared paper: OK closes
  // and leaves paper and history alone.
  enum class Kind { NoDocument, Playing, InStroke, Networking };
  // Each case leaves the paper unable to take a record in a different way.
  for (Kind kind : {Kind::NoDocument, Kind::Playing, Kind::InStroke, Kind::Networking}) {
    TFakeHost host;
    if (kind != Kind::NoDocument) OpenDocument(host, 100, 80, 10, 20);
    TDrawDocument* d = host.doc.get();
    if (kind == Kind::Playing) d->Playing = true;
    // The stroke is begun before `before` is taken, so only what the dialogs record could change
    // the bytes.
    if (kind == Kind::InStroke) d->StrokeStreams[0].RecordStrokeBegin(d->StrokeEngines[0], 5, 5, 0.5f);
    if (kind == Kind::Networking) d->Paper.NetMode = 1;
    const std::vector<std::uint8_t> before = d ? Bytes(d->StrokeStreams[0]) : std::vector<std::uint8_t>{};

    // Both dialogs are tried in turn against the same state.
    TSizeWindow size(host);
    size.Open();
    Type(size, "EditWidth", "30");
    Click(size, "ButtonOK");
    EXPECT_FALSE(size.isVisible());
    TResoWindow reso(host);
    reso.Open();
    Type(reso, "EditPixelX", "30");
    Click(reso, "ButtonOK");
    EXPECT_FALSE(reso.isVisible());

    EXPECT_EQ(host.sizeChanges, 0) << static_cast<int>(kind);
    // With no document there is no paper or history, so only the host counter is checked.
    if (d) {
      EXPECT_EQ(d->Paper.Width(), 100) << static_cast<int>(kind);
      EXPECT_EQ(Bytes(d->StrokeStreams[0]), before) << static_cast<int>(kind);
    }
  }
}

// ---- Resolution ------------------------------------------------------------------------

TEST(ResoWindow, FixedRatioMakesTheOtherAxisFollowTheLastEditedOne) {
  TFakeHost host;
  // 400 x 300 opens at 100 % on both axes with the ratio fixed.
  OpenDocument(host, 400, 300);
  TResoWindow dialog(host);
  dialog.Open();
  EXPECT_EQ(dialog.windowTitle(), "解像度変更 - NONAME 400*300");
  EXPECT_EQ(Value(dialog, "UpDownPixelX"), 400);
  EXPECT_EQ(Value(dialog, "UpDownPixelY"), 300);
  EXPECT_EQ(Value(dialog, "UpDownPerX"), 100);
  EXPECT_EQ(Value(dialog, "UpDownPerY"), 100);
  EXPECT_TRUE(Child<QCheckBox>(dialog, "CheckFixed")->isChecked());

  // Width 200 with the ratio fixed: 200 * 300 / 400 = 150.
  ClickAndType(dialog, "EditPixelX", "200");
  EXPECT_EQ(Value(dialog, "UpDownPixelY"), 150);
  // Height 60 makes Y the last axis: 60 * 400 / 300 = 80.
  ClickAndType(dialog, "EditPixelY", "60");
  EXPECT_EQ(dialog.LastAxis(), TResoWindow::TAxis::Y);
  EXPECT_EQ(Value(dialog, "UpDownPixelX"), 80);
  // An up-down step counts as an edit: 61 * 400 / 300 = 81.3.
  auto* upDownY = Child<QSpinBox>(dialog, "UpDownPixelY");
  QTest::mouseClick(upDownY, Qt::LeftButton);
  QTest::keyClick(upDownY, Qt::Key_Up);
  EXPECT_EQ(Value(dialog, "UpDownPixelX"), 81);

  // Percentages follow alike; X leads again, so the pixel height follows the pixel
  // width as well: 81 * 300 / 400 = 60.75.
  auto* pages = Child<QTabWidget>(dialog, "PageControl1");
  // The page is switched by setting the tab widget's index directly, without a click.
  pages->setCurrentIndex(TResoWindow::PercentPage);
  ClickAndType(dialog, "EditPerX", "50");
  EXPECT_EQ(Value(dialog, "UpDownPerY"), 50);
  EXPECT_EQ(Value(dialog, "UpDownPixelY"), 60);

  // Unchecked, each axis keeps its own value.
  ClickBox(dialog, "CheckFixed");
  EXPECT_FALSE(Child<QCheckBox>(dialog, "CheckFixed")->isChecked());
  ClickAndType(dialog, "EditPerY", "30");
  EXPECT_EQ(Value(dialog, "UpDownPerX"), 50);
  pages->setCurrentIndex(TResoWindow::PixelPage);
  ClickAndType(dialog, "EditPixelX", "390");
  EXPECT_EQ(Value(dialog, "UpDownPixelY"), 60);
}

TEST(ResoWindow, PercentagesAndFollowersStayWithinTheLargestSide) {
  struct Case {
    int w, h;
    bool fixed;
    const char* edit;
    const char* keys;
    int perX, perY, pixelX, pixelY;
  };
  // Fixed case traced: 1000 x 4000 with the pixel width 2000 would give a height of 2000 * 4000 /
  // 1000 = 8000, so the width drops to 1250 and the height to 5000. In the percentage cases the
  // pixel fields keep the paper's size.
  for (const Case& c : {
           // 4000 * 200 % would be 8000: lowered to trunc(5000 / 4000 * 100).
           Case{4000, 1000, false, "EditPerX", "200", 125, 100, 4000, 1000},
           Case{4000, 1000, true, "EditPerX", "200", 125, 125, 4000, 1000},
           Case{3000, 1000, false, "EditPerY", "1600", 100, 500, 3000, 1000},
           // trunc(4167 * 120 / 100) is 5000 exactly, which still fits.
           Case{4167, 100, false, "EditPerX", "120", 120, 100, 4167, 100},
           // The followed side would pass 5000: the shared percentage fits both sides,
           // and the edited pixel side is lowered until the other one fits.
           Case{1000, 4000, true, "EditPerX", "200", 125, 125, 1000, 4000},
           Case{1000, 4000, true, "EditPixelX", "2000", 100, 100, 1250, 5000},
           Case{1000, 4000, false, "EditPixelX", "2000", 100, 100, 2000, 4000},
       }) {
    TFakeHost host;
    OpenDocument(host, c.w, c.h);
    TResoWindow dialog(host);
    dialog.Open();
    // Set before any typing, so the first edit already follows the case's ratio setting.
    Child<QCheckBox>(dialog, "CheckFixed")->setChecked(c.fixed);
    ClickAndType(dialog, c.edit, QString::fromLatin1(c.keys));
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.edit + " " + c.keys;
    EXPECT_EQ(Value(dialog, "UpDownPerX"), c.perX) << what;
    EXPECT_EQ(Value(dialog, "UpDownPerY"), c.perY) << what;
    EXPECT_EQ(Value(dialog, "UpDownPixelX"), c.pixelX) << what;
    EXPECT_EQ(Value(dialog, "UpDownPixelY"), c.pixelY) << what;
    // Each case makes its own dialog, so it is hidden before the next.
    dialog.hide();
  }
}

TEST(ResoWindow, OkRescalesFromTheShownPageAndRecordsTheNewSize) {
  struct Case {
    int page;
    bool fixed;
    const char* editX;
    const char* keysX;
    const char* editY;
    const char* keysY;
    int w, h;
  };
  // Fixed cases: 200 pixels or 50 % of 400 x 300 both give 200 x 150; unfixed, 150 % and 25 % give
  // 600 x 75.
  for (const Case& c : {
           Case{TResoWindow::PixelPage, true, "EditPixelX", "200", nullptr, nullptr, 200, 150},
           Case{TResoWindow::PixelPage, false, "EditPixelX", "200", "EditPixelY", "77", 200, 77},
           Case{TResoWindow::PercentPage, true, "EditPerX", "50", nullptr, nullptr, 200, 150},
           Case{TResoWindow::PercentPage, false, "EditPerX", "150", "EditPerY", "25", 600, 75},
           // 400 * 1 % = 4, 300 * 1 % = 3; the pixel fields do not count on this page.
           Case{TResoWindow::PercentPage, true, "EditPerY", "1", nullptr, nullptr, 4, 3},
       }) {
    TFakeHost host;
    // The mark at (150, 100) and the band give the rescale content to keep.
    OpenDocument(host, 400, 300, 150, 100);
    TResoWindow dialog(host);
    dialog.Open();
    Child<QCheckBox>(dialog, "CheckFixed")->setChecked(c.fixed);
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(c.page);
    ClickAndType(dialog, c.editX, QString::fromLatin1(c.keysX));
    if (c.editY) ClickAndType(dialog, c.editY, QString::fromLatin1(c.keysY));
    Click(dialog, "ButtonOK");

    TDrawDocument& d = *host.doc;
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(host.sizeChanges, 1);
    EXPECT_EQ(d.Paper.Width(), c.w) << what;
    EXPECT_EQ(d.Paper.Height(), c.h) << what;
    TEventArgs reso;
    reso.w = c.w;
    reso.h = c.h;
    // The history must gain one PaperResolution with the new size, then one UndoClearAll.
    EXPECT_EQ(
        Bytes(d.StrokeStreams[0]),
        Expected(400, 300, 150, 100, {{TEventKind::PaperResolution, reso}, {TEventKind::UndoClearAll, {}}}))
        << what;
    d.Paper.RecompositeAll();
    const auto pixels = Pixels(d.Paper.Composite);
    EXPECT_EQ(Replayed(d), pixels) << what;
    // At least one pixel is not white, so the rescaled paper kept some of the mark or band.
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), kWhite), static_cast<long>(pixels.size())) << what;
  }
}

TEST(ResoWindow, ASidePercentageThatTruncatesToZeroRecordsOnePixel) {
  TFakeHost host;
  OpenDocument(host, 50, 30);
  TResoWindow dialog(host);
  dialog.Open();
  Child<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(TResoWindow::PercentPage);
  // The ratio is fixed by default, so both axes take 1 %: 50 * 1 % = 0.5 and 30 * 1 % = 0.3
  // truncate to 0, and each is recorded as 1.
  ClickAndType(dialog, "EditPerX", "1");
  Click(dialog, "ButtonOK");
  TEventArgs reso;
  reso.w = 1;
  reso.h = 1;
  EXPECT_EQ(host.doc->Paper.Width(), 1);
  EXPECT_EQ(Bytes(host.doc->StrokeStreams[0]),
            Expected(50, 30, 0, 0, {{TEventKind::PaperResolution, reso}, {TEventKind::UndoClearAll, {}}}));
}

// ---- Texts -----------------------------------------------------------------------------

TEST(PaperDialogs, SetTextsSwitchesEveryCaptionAndBack) {
  TFakeHost host;
  OpenDocument(host, 64, 48);
  TNewWindow newWindow(host);
  TSizeWindow sizeWindow(host);
  TResoWindow resoWindow(host);
  // Only the size and resolution dialogs are opened, since their captions carry the document's
  // name and size.
  sizeWindow.Open();
  resoWindow.Open();
  struct Text {
    QWidget* dialog;
    const char* name;  // a label or button; null for the window caption
    const char* ja;
    const char* en;
  };
  const std::vector<Text> texts = {
      {&newWindow, nullptr, "新規作成", "New"},
      {&newWindow, "LabelWidth", "幅", "Width"},
      {&newWindow, "LabelHeight", "高さ", "Height"},
      {&newWindow, "LabelWidthUnit", "[pixel]", "[pixel]"},
      {&newWindow, "ButtonOK", "OK", "OK"},
      {&newWindow, "ButtonCancel", "キャンセル", "Cancel"},
      {&sizeWindow, nullptr, "サイズ変更 - NONAME 64*48", "Resize - NONAME 64*48"},
      {&sizeWindow, "LabelWidth", "幅", "Width"},
      {&sizeWindow, "LabelHeightUnit", "[ pixel ]", "[ pixel ]"},
      {&sizeWindow, "RadioTopLeft", "左上寄せ", "TopLeft"},
      {&sizeWindow, "RadioTop", "上寄せ", "Top"},
      {&sizeWindow, "RadioTopRight", "右上寄せ", "TopRight"},
      {&sizeWindow, "RadioLeft", "左寄せ", "Left"},
      {&sizeWindow, "RadioCenter", "中央", "Center"},
      {&sizeWindow, "RadioRight", "右寄せ", "Right"},
      {&sizeWindow, "RadioBottomLeft", "左下寄せ", "BottomLeft"},
      {&sizeWindow, "RadioBottom", "下寄せ", "Bottom"},
      {&sizeWindow, "RadioBottomRight", "右下寄せ", "BottomRight"},
      {&sizeWindow, "ButtonCancel", "キャンセル", "Cancel"},
      {&resoWindow, nullptr, "解像度変更 - NONAME 64*48", "Change resolution - NONAME 64*48"},
      {&resoWindow, "LabelPixelX", "新規幅", "NewWidth"},
      {&resoWindow, "LabelPixelY", "新規高さ", "NewHeight"},
      {&resoWindow, "LabelPerX", "新規幅", "NewWidth"},
      {&resoWindow, "CheckFixed", "画像の縦横比の固定", "Fix width and height rate"},
      {&resoWindow, "LabelNote", "(注) 主に、画像の縮小に使ってください。", "(*) Use mainly minimize."},
      {&resoWindow, "ButtonOK", "OK", "OK"},
  };
  // Null name means the window title; a label is tried before a button, and "<missing>" makes an
  // absent widget fail with a readable value.
  const auto shown = [](const Text& t) {
    if (!t.name) return t.dialog->windowTitle();
    if (auto* label = t.dialog->findChild<QLabel*>(t.name)) return label->text();
    if (auto* button = t.dialog->findChild<QAbstractButton*>(t.name)) return button->text();
    return QStringLiteral("<missing>");
  };
  // English first, then Japanese, so each text is shown to switch and to switch back.
  for (TLanguage language : {TLanguage::English, TLanguage::Japanese}) {
    newWindow.SetTexts(language);
    sizeWindow.SetTexts(language);
    resoWindow.SetTexts(language);
    for (const Text& t : texts)
      EXPECT_EQ(shown(t), QString::fromUtf8(language == TLanguage::English ? t.en : t.ja))
          << (t.name ? t.name : "caption");
  }
  // These tab and page texts are checked once, after Japanese was set last.
  auto* tabs = Child<QTabBar>(newWindow, "TabControl1");
  EXPECT_EQ(tabs->tabText(0), "*1");
  EXPECT_EQ(tabs->tabText(4), "*5");
  EXPECT_EQ(tabs->tabText(5), "*Clipboard's Size");
  auto* pages = Child<QTabWidget>(resoWindow, "PageControl1");
  EXPECT_EQ(pages->tabText(TResoWindow::PixelPage), "[pixel]");
  EXPECT_EQ(pages->tabText(TResoWindow::PercentPage), "[%]");
  // The two opened dialogs are hidden before they are destroyed.
  sizeWindow.hide();
  resoWindow.hide();
}

}  // namespace
}  // namespace vt
