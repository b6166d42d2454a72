// The language switch reaches every window at once, in both directions, and changes
// nothing for a value that is not a language.
#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/ez_help_window.h"
#include "ui/new_window.h"
#include "ui/size_window.h"

namespace vt {
namespace {

// Pairs an object name, looked up with findChild in the main window, with the text entry whose
// In(language) gives the caption that object must show.
struct TCaption {
  const char* name;
  const TUiText* text;
};

// Every menu and item of the main window with the text it must show.
const TCaption kMenuCaptions[] = {
    {"FileMenu", &txt::FileMenu},
    {"FileNewItem", &txt::FileNewItem},
    {"FileOpenItem", &txt::FileOpenItem},
    {"FileCloseItem", &txt::FileCloseItem},
    {"FileSaveItem", &txt::FileSaveItem},
    {"FileSaveAsItem", &txt::FileSaveAsItem},
    {"FileSaveCopyItem", &txt::FileSaveCopyItem},
    {"ExportPngItem", &txt::ExportPngItem},
    {"ExportOraItem", &txt::ExportOraItem},
    {"RecentMenu", &txt::RecentMenu},
    {"FileExitItem", &txt::FileExitItem},
    {"EditMenu", &txt::EditMenu},
    {"UndoItem", &txt::UndoItem},
    {"PaperResizeItem", &txt::PaperResizeItem},
    {"PaperResolutionItem", &txt::PaperResolutionItem},
    {"PaperColorItem", &txt::PaperColorItem},
    {"PasteItem", &txt::PasteItem},
    {"VFlipItem", &txt::VFlipItem},
    {"HFlipItem", &txt::HFlipItem},
    {"Rotate180Item", &txt::Rotate180Item},
    {"NegaPosiItem", &txt::NegaPosiItem},
    {"RotateRightItem", &txt::RotateRightItem},
    {"RotateLeftItem", &txt::RotateLeftItem},
    {"ViewMenu", &txt::ViewMenu},
    {"ZoomInItem", &txt::ZoomInItem},
    {"ZoomOutItem", &txt::ZoomOutItem},
    {"CopyItem", &txt::CopyItem},
    {"CaptureSaveItem", &txt::CaptureSaveItem},
    {"WindowMenu", &txt::WindowMenu},
    {"WindowCascadeItem", &txt::WindowCascadeItem},
    {"WindowTileItem", &txt::WindowTileItem},
    {"WindowArrangeItem", &txt::WindowArrangeItem},
    {"WindowMinimizeItem", &txt::WindowMinimizeItem},
    {"ShowAllToolItem", &txt::ShowAllToolItem},
    {"DefaultToolPosItem", &txt::DefaultToolPosItem},
    {"BrushWinItem", &txt::BrushWinItem},
    {"ColorWinItem", &txt::ColorWinItem},
    {"LayerWinItem", &txt::LayerWinItem},
    {"PreviewWinItem", &txt::PreviewWinItem},
    {"ToolWinItem", &txt::ToolWinItem},
    {"NetworkItem", &txt::NetworkItem},
    {"NetHomepageItem", &txt::NetHomepageItem},
    {"NetUploadItem", &txt::NetUploadItem},
    {"NetLatestItem", &txt::NetLatestItem},
    {"HelpMenu", &txt::HelpMenu},
    {"N24", &txt::HelpWindowItem},
    {"JapaneseItem", &txt::JapaneseItem},
    {"EnglishItem", &txt::EnglishItem},
};

// Each check reads the live widgets of the fixture's main window, so it sees what a language
// switch has actually changed rather than what the text table says.
class LanguageTest : public test::TMainFixture {
 protected:
  // Menus are searched before actions. A name that matches neither adds a non-fatal failure and
  // returns an empty string, so the caller's comparison fails as well and names the missing
  // object.
  QString Shown(const char* name) {
    if (auto* menu = main->findChild<QMenu*>(name)) return menu->title();
    if (auto* item = main->findChild<QAction*>(name)) return item->text();
    ADD_FAILURE() << "no menu or item " << name;
    return {};
  }

  // Checks every caption in kMenuCaptions, then that exactly one of the two language items is
  // checked, then the help window's title, first tab and every memo line, and finally the
  // new-paper window's title and Cancel button.
  void ExpectEverything(TLanguage language) {
    const char* which = language == TLanguage::Japanese ? "Japanese" : "English";
    for (const TCaption& c : kMenuCaptions)
      EXPECT_EQ(Shown(c.name), QString::fromUtf8(c.text->In(language))) << c.name << " in " << which;
    EXPECT_EQ(main->findChild<QAction*>("JapaneseItem")->isChecked(), language == TLanguage::Japanese);
    EXPECT_EQ(main->findChild<QAction*>("EnglishItem")->isChecked(), language == TLanguage::English);

    auto* help = main->findChild<TEzHelpWindow*>("EzHelpWindow");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), QString::fromUtf8(txt::HelpWindowCaption.In(language)));
    EXPECT_EQ(help->findChild<QTabWidget*>("PageControl1")->tabText(0),
              QString::fromUtf8(txt::HelpShortcutTab.In(language)));
    // The memo is split on newlines and its line count is asserted first, so the loop below never
    // indexes past txt::HelpLines. The ASSERT ends only this helper, not the calling test.
    const QStringList lines = help->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), static_cast<int>(std::size(txt::HelpLines))) << which;
    for (int i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], QString::fromUtf8(txt::HelpLines[i].In(language))) << "help line " << i;

    EXPECT_EQ(main->findChild<TNewWindow*>("NewWindow")->windowTitle(),
              QString::fromUtf8(txt::NewPaperCaption.In(language)));
    EXPECT_EQ(main->findChild<TNewWindow*>("NewWindow")->findChild<QPushButton*>("ButtonCancel")->text(),
              QString::fromUtf8(txt::DialogCancel.In(language)));
  }
};

// The first check expects Japanese before any switch, so a freshly set-up fixture starts in
// Japanese. Triggering the English item and then the Japanese item must restore every caption.
TEST_F(LanguageTest, SwitchingChangesEveryCaptionAndSwitchingBackRestoresIt) {
  OpenPaper(40, 30);
  ExpectEverything(TLanguage::Japanese);
  main->findChild<QAction*>("EnglishItem")->trigger();
  EXPECT_EQ(main->Language(), TLanguage::English);
  ExpectEverything(TLanguage::English);
  main->findChild<QAction*>("JapaneseItem")->trigger();
  ExpectEverything(TLanguage::Japanese);
}

TEST_F(LanguageTest, AValueThatIsNotALanguageChangesNothing) {
  // SetLanguage takes an int: 1 gives English, as the checks below expect, and 0 gives Japanese,
  // as the last test shows. Any other value returns false and keeps the current language.
  EXPECT_TRUE(main->SetLanguage(1));
  for (int value : {-1, 2, 255}) {
    EXPECT_FALSE(main->SetLanguage(value)) << value;
    EXPECT_EQ(main->Language(), TLanguage::English) << value;
  }
  ExpectEverything(TLanguage::English);
}

TEST_F(LanguageTest, MessagesComeInTheCurrentLanguage) {
  main->SetLanguage(1);
  OpenPaper(40, 30);
  // With answer false, every question is answered No, so each close is refused and messages.back()
  // holds the question just asked. answer is set back to true before the test ends.
  answer = false;
  main->ActiveDrawWindow()->parentWidget()->close();
  EXPECT_EQ(messages.back(), "Are you sure to close?");
  EXPECT_FALSE(main->close());
  EXPECT_EQ(messages.back(), "Are you ready to close application?");
  // The same close question, asked after switching to 0, must now come in Japanese.
  main->SetLanguage(0);
  EXPECT_FALSE(main->close());
  EXPECT_EQ(messages.back(), "アプリケーションを終了しますか？");
  answer = true;
}

TEST_F(LanguageTest, AWindowMadeLaterFollowsTheSwitchAndDestroyedOnesAreForgotten) {
  int calls = 0;
  TLanguage seen = TLanguage::Japanese;
  {
    QObject owner;
    // Register calls the callback once at once with the current language (calls 1), then again on
    // each switch (calls 2, English). Once owner is destroyed at the end of the block, a further
    // switch must not call it.
    main->Texts().Register(&owner, [&](TLanguage language) { ++calls, seen = language; });
    EXPECT_EQ(calls, 1);  // texts are set at once
    main->SetLanguage(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, TLanguage::English);
  }
  main->SetLanguage(0);  // the owner is gone: nothing is called for it
  EXPECT_EQ(calls, 2);
}

// Uses no fixture: each case builds its own TVTMain over an in-memory settings store, so the
// stored choice and the locale are the only inputs.
TEST(LanguageStart, ComesFromTheStoredChoiceOrElseFromTheLocaleAndIsStoredAtClose) {
  struct Case {
    const char* what;
    int stored;  // -1: nothing stored
    QLocale::Language locale;
    TLanguage expected;
  };
  // A stored value wins over the locale. With nothing stored, only a Japanese locale gives
  // Japanese; German falls back to English.
  for (const Case& c : {Case{"stored Japanese", 1, QLocale::English, TLanguage::Japanese},
                        Case{"stored English", 0, QLocale::Japanese, TLanguage::English},
                        Case{"Japanese locale", -1, QLocale::Japanese, TLanguage::Japanese},
                        Case{"German locale", -1, QLocale::German, TLanguage::English}}) {
    // Set before the window is made and started, so StartUp sees this locale.
    QLocale::setDefault(QLocale(c.locale));
    TMemorySettingsStore settings;
    if (c.stored >= 0) settings.WriteBool(kSettingsRootKey, "Japanese", c.stored == 1);
    TVTMain window(settings);
    window.StartUp({});
    EXPECT_EQ(window.Language(), c.expected) << c.what;
    window.close();
    // Read with a default of false. Because this must equal whether Japanese was expected, close
    // must store the choice even in the cases where nothing was stored before.
    EXPECT_EQ(settings.ReadBool(kSettingsRootKey, "Japanese", false), c.expected == TLanguage::Japanese)
        << c.what;
  }
  // Restores the system locale so tests that run later see the usual default.
  QLocale::setDefault(QLocale::system());
}

}  // namespace
}  // namespace vt
