/*
 * Holds every interface text as a pair of Japanese and English strings, each a compile-time
 * TUiText constant in namespace txt, along with the TLanguage value that picks a side. Callers
 * pick with TUiText::In, or read the ja and en members directly, as ReplayTexts does for the
 * replay captions; nothing here holds state or allocates. Callers build several captions from more
 * than one constant, such as the layer window's caption and status line, so their pieces must
 * change together. Every string is a literal with static storage, so the pointers stay valid for
 * the whole run.
 */
#pragma once

#include <cstdint>

namespace vt {

// There are only two values. In and ReplayTexts both test for Japanese and return the English side
// for anything else, so a new enumerator would get English text from both until they are taught
// about it.
enum class TLanguage { Japanese, English };

// One interface text in both languages. The windows show In(current language); the CLI
// and the tests read the same table.
struct TUiText {
  // Both members are bare pointers that In hands back unchecked, so every entry fills both, even
  // where the two strings are the same.
  const char* ja;
  const char* en;
  // Being constexpr, the choice can be made at compile time when the language is a constant. For
  // example, ReplayFinished.In(TLanguage::English) is "Imported", and any language other than
  // Japanese takes the en side.
  constexpr const char* In(TLanguage language) const { return language == TLanguage::Japanese ? ja : en; }
};

// The interface texts, one constant per role. Texts that stay Japanese in both languages
// carry the same string twice.
namespace txt {

// ---- Messages ---------------------------------------------------------------------------
inline constexpr TUiText FileNotFound{"ファイルが見つかりません！", "Can not find file!"};
// UnknownFormat and FileNotFound end in an exclamation mark rather than a colon, so they stand as
// whole sentences.
inline constexpr TUiText UnknownFormat{"未知の形式です！", "Unknown file format!"};
inline constexpr TUiText WarningTitle{"警告", "Warning"};
inline constexpr TUiText ExportBlockQuestion{
    "以降、イベントデータがエクスポート出来なくなりますが、宜しいですか？",
    "After this event, you can't export event data, OK?"};
inline constexpr TUiText ClipboardNotBitmap{"クリップボードのデータはビットマップ形式ではありません。",
                                            "Clip board's data is not BITAMP format"};
// ReplayFinished, ReplayStopped and ReplayRunning feed the replay captions. ReplayTexts copies
// their ja and en members into two fixed tables instead of calling In, so edits here reach the
// captions, but a new language would also need a table there.
inline constexpr TUiText ReplayFinished{"インポートファイル再生終了", "Imported"};
// In English, a stopped replay shows the paper's caption followed by " <Stopped event playing>",
// with no colon, unlike the running and finished forms.
inline constexpr TUiText ReplayStopped{"再生を停止しました", "Stopped event playing"};
// A running English replay reads, for example, the paper caption followed by " : <Playing imported
// file : 42[%] : 1500[ms]>".
inline constexpr TUiText ReplayRunning{"インポートファイル再生中", "Playing imported file"};
// The trailing space separates the prefix from the memory figure after it. With 2048 KB an English
// caption reads "Layer/ used memory 2048KB", since LayerCaptionUnit adds no space of its own.
inline constexpr TUiText LayerCaptionPrefix{"レイヤ/ 使用メモリ ", "Layer/ used memory "};
inline constexpr TUiText QuitQuestion{"アプリケーションを終了しますか？",
                                      "Are you ready to close application?"};
inline constexpr TUiText NetHostLost{"サーバが落ちたので切断します。",
                                     "The host has gone away: the shared drawing ends."};
inline constexpr TUiText NetHistorySaved{"イベントデータを保存しました。", "Saved the event data."};
inline constexpr TUiText ImageSaved{"画像を保存しました", "Saved image."};
inline constexpr TUiText EventsExported{"イベントファイルのエクスポートをしました。", "Exported event file."};
inline constexpr TUiText DangerousData{"危険なデータなのでインポートを中止します！",
                                       "Aborted, because of dangerous data!"};
inline constexpr TUiText Captured{"アクティブな画面をキャプチャしました", "Captured active window."};
inline constexpr TUiText ResizeCaption{"サイズ変更", "Resize"};
inline constexpr TUiText ResolutionCaption{"解像度変更", "Change resolution"};
inline constexpr TUiText PresetSaved{"「設定を保存しました」", "\"Saved Setting\""};
inline constexpr TUiText CannotUndoQuestion{"アンドゥ出来ませんが、宜しいですか？",
                                            "After this event, you can't Undo, OK?"};
inline constexpr TUiText CloseDocumentQuestion{"本当に閉じますか？", "Are you sure to close?"};
inline constexpr TUiText RecoveryNotice{
    "前回異常終了しましたので、ファイルを復帰します。",
    "The program did not end normally last time; the autosaved picture is restored."};
inline constexpr TUiText BrokenHistory{"イベントデータ部が壊れています。イベントデータ出力は無効です。",
                                       "The event data is broken. Event export is disabled."};
// Our own failure messages: the file on disk and the open document stay as they were.
inline constexpr TUiText SaveFailed{"保存できませんでした。ファイルは変更されていません：",
                                    "Could not save. The file was left unchanged:"};
// ReadFailed, like SaveFailed above and CaptureFailed below, ends in a colon in both languages, so
// it reads as a lead-in to whatever text is placed after it.
inline constexpr TUiText ReadFailed{"ファイルを読み込めませんでした：", "Could not read the file:"};
inline constexpr TUiText CaptureFailed{"キャプチャを保存できませんでした：",
                                       "Could not save the capture in:"};
// The permitted extensions are written into both strings, so changing which formats a save accepts
// means editing both texts.
inline constexpr TUiText UnknownSaveFormat{"この拡張子の形式では保存できません（.wpb .bmp .jpg）：",
                                           "Can not save in this format (use .wpb, .bmp or .jpg):"};

// Recovery from the journals after the program did not end normally.
inline constexpr TUiText JournalRecoveryQuestion{
    "前回、プログラムが正常に終了しませんでした。次の絵を復元できます。復元しますか？",
    "The program did not end normally last time. These pictures can be recovered. Recover them?"};
// Ends in a colon in both languages, like JournalUntrusted below, leading in to the pictures it
// names.
inline constexpr TUiText JournalRecoveredPart{
    "次の絵は、記録の一部が読めなかったため、読めた所までを復元しました。絵を確かめてください：",
    "Part of the record of these pictures could not be read; they were recovered up to it. Please check them:"};
inline constexpr TUiText JournalUntrusted{
    "次の記録は信頼できないため復元しませんでした。ファイルはそのまま残してあります：",
    "These records could not be trusted and were not recovered. The files were kept as they are:"};
// The English side is two adjacent literals, which the compiler joins with nothing between them;
// the space ending the first is the only gap between the two sentences.
inline constexpr TUiText JournalOff{
    "復元用の記録を書き込めません（ディスクの空きや書き込み権限を確かめてください）。書き込めるようになるまで、異常終了した時の復元はできません。描画はそのまま続けられます。",
    "The recovery record cannot be written (check the free disk space and the data folder's permissions). "
    "Until writing works again, a crash cannot be recovered. You can go on drawing."};
inline constexpr TUiText UntitledDocument{"（名前なし）", "(untitled)"};
inline constexpr TUiText UploadFormatQuestion{
    "この形式の画像は lanternworks のサイトにアップロードできませんが、宜しいですか？",
    "Pictures in this format can not be uploaded to the lanternworks site, OK?"};
// In button and menu texts, the character after & is the keyboard mnemonic. The Japanese sides add
// the Latin letter in parentheses, so both languages use the same key.
inline constexpr TUiText YesButton{"はい(&Y)", "&Yes"};
inline constexpr TUiText NoButton{"いいえ(&N)", "&No"};
inline constexpr TUiText InformationTitle{"情報", "Information"};
inline constexpr TUiText QuestionTitle{"確認", "Confirm"};
inline constexpr TUiText ErrorTitle{"エラー", "Error"};
// File dialog filters: pairs of a description and its patterns, separated by ";;".
inline constexpr TUiText OpenFilter{
    "読み込み可能ﾌｧｲﾙ (*.wpb *.bmp *.jpg *.jpeg *.png *.ora);;vellumTide1.1 形式 (*.wpb);;Windows "
    "ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ形式 (*.bmp);;JPEG format (*.jpg *.jpeg);;PNG 形式 (*.png);;OpenRaster 形式 (*.ora)",
    "Readable files (*.wpb *.bmp *.jpg *.jpeg *.png *.ora);;vellumTide1.1 format (*.wpb);;Windows bitmap "
    "(*.bmp);;JPEG format (*.jpg *.jpeg);;PNG format (*.png);;OpenRaster format (*.ora)"};
// Has the same parts as OpenFilter, without the leading all-readable entry and with only *.jpg for
// JPEG. Each part is a description followed by its patterns in parentheses, and adjacent literals
// join with no space added.
inline constexpr TUiText SaveFilter{
    "vellumTide1.1 形式 (*.wpb);;Windows ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ形式 (*.bmp);;JPEG format (*.jpg);;PNG 形式 "
    "(*.png);;OpenRaster 形式 (*.ora)",
    "vellumTide1.1 format (*.wpb);;Windows bitmap (*.bmp);;JPEG format (*.jpg);;PNG format "
    "(*.png);;OpenRaster format (*.ora)"};
// PngFilter and OraFilter are single parts with no ";;", for dialogs that offer just one format.
inline constexpr TUiText PngFilter{"PNG 形式 (*.png)", "PNG format (*.png)"};
inline constexpr TUiText OraFilter{"OpenRaster 形式 (*.ora)", "OpenRaster format (*.ora)"};
// Why an OpenRaster or PNG file was refused.
inline constexpr TUiText OraNotOpenRaster{"OpenRaster ファイルではありません：", "Not an OpenRaster file:"};
inline constexpr TUiText OraDamaged{"OpenRaster ファイルが壊れています（欠けているか読めない部分があります）：",
                                    "The OpenRaster file is damaged (a part is missing or unreadable):"};
inline constexpr TUiText PictureTooLarge{"画像、またはアーカイブの一部が大きすぎます：",
                                         "The picture or a part of the archive is too large:"};
inline constexpr TUiText OraUnsafePath{"アーカイブが自身の外のパスを指しているため、読み込みません：",
                                       "The archive names a path outside itself and is not read:"};
// The limit 24 is written into both texts, so any change to how many layers a paper holds must be
// made in these strings too.
inline constexpr TUiText OraTooManyLayers{"レイヤが多すぎます（最大24枚）：",
                                          "The picture has more layers than a paper can hold (24):"};
// The status bar while long work runs.
inline constexpr TUiText ProgressOpening{"読み込み中", "Opening"};
inline constexpr TUiText ProgressSaving{"保存中", "Saving"};
inline constexpr TUiText ProgressReplaying{"再生中", "Replaying"};
// Event files carry the .wpe pattern, separate from the picture formats the open and save filters
// list, so a dialog using this filter shows only event files.
inline constexpr TUiText EventFilter{"イベントファイル (*.wpe)", "Event files (*.wpe)"};
inline constexpr TUiText EventSaveTitle{"イベントファイルの保存", "Save event file"};
inline constexpr TUiText EventOpenTitle{"イベントファイルを開く", "Open event file"};
// An export that met a record it does not know: nothing was written.
inline constexpr TUiText EventExportFailed{
    "イベントデータに不明なデータがあるため、エクスポート出来ませんでした：",
    "The event data holds a record of an unknown kind; nothing was exported:"};
inline constexpr TUiText EventWriteFailed{"イベントファイルを書き込めませんでした：",
                                          "Could not write the event file:"};
// Lists the parts of SaveFilter except its first, the *.wpb one.
inline constexpr TUiText SaveCopyFilter{
    "Windows ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ形式 (*.bmp);;JPEG format (*.jpg);;PNG 形式 (*.png);;OpenRaster 形式 (*.ora)",
    "Windows bitmap (*.bmp);;JPEG format (*.jpg);;PNG format (*.png);;OpenRaster format (*.ora)"};

// ---- Main menu --------------------------------------------------------------------------
inline constexpr TUiText FileMenu{"ﾌｧｲﾙ(&F)", "File(&F)"};
inline constexpr TUiText FileNewItem{"新規作成(&N)...", "New(&N)..."};
inline constexpr TUiText FileOpenItem{"開く(&O)...", "Open(&O)..."};
inline constexpr TUiText FileCloseItem{"閉じる(&C)", "Close(&C)"};
inline constexpr TUiText FileSaveItem{"保存(&S)", "Save(&S)"};
inline constexpr TUiText FileSaveAsItem{"名前を付けて保存(&A)...", "SaveAs(&A)..."};
inline constexpr TUiText FileSaveCopyItem{"複製の保存(&Y)...", "SaveCopy(&Y)..."};
inline constexpr TUiText EventImportItem{"イベントファイルのインポート(&I)...", "Import event file(&I)..."};
inline constexpr TUiText EventExportItem{"イベントファイルのエクスポート(&E)...", "Export event file(&E)..."};
inline constexpr TUiText ExportPngItem{"PNG 形式でエクスポート(&G)...", "Export PNG(&G)..."};
inline constexpr TUiText ExportOraItem{"OpenRaster 形式でエクスポート(&R)...", "Export OpenRaster(&R)..."};
inline constexpr TUiText RecentMenu{"最近使ったファイル(&H)", "Recent files(&H)"};
inline constexpr TUiText RecentNone{"（なし）", "(none)"};
inline constexpr TUiText RecentClearItem{"一覧を消去", "Clear list"};
inline constexpr TUiText EnvWinItem{"環境設定(&P)...", "Preference(&P)..."};
inline constexpr TUiText FileExitItem{"終了(&X)", "Exit(&X)"};
inline constexpr TUiText EditMenu{"編集(&E)", "Edit(&E)"};
inline constexpr TUiText UndoItem{"取り消し(&Z)", "Undo(&X)"};
inline constexpr TUiText PaperResizeItem{"用紙サイズ変更...", "Resize..."};
inline constexpr TUiText PaperResolutionItem{"用紙解像度変更...", "Reolution..."};
inline constexpr TUiText PaperColorItem{"現在の選択色を用紙色に設定(&P)", "Change paper color(&P)"};
inline constexpr TUiText PasteItem{"クリップボードから貼り付け(&V)", "Paste from clipboard(&V)"};
inline constexpr TUiText VFlipItem{"表示部分の上下反転", "Vertical turn over (Visible layer)"};
inline constexpr TUiText HFlipItem{"表示部分の左右反転", "Horizontal turn over (Visible layer)"};
inline constexpr TUiText Rotate180Item{"表示部分の180度回転", "Rotate 3.14[rad] (Visible layer)"};
inline constexpr TUiText NegaPosiItem{"表示部分のネガポジ反転", "Reversal (Visible layer)"};
inline constexpr TUiText RotateRightItem{"画像の右回転", "Rotate right"};
inline constexpr TUiText RotateLeftItem{"画像の左回転", "Rotate left"};
inline constexpr TUiText ViewMenu{"表示(&V)", "Show(&V)"};
// The tab splits the item text from the shortcut text shown beside it, and the escaped quotes put
// literal quote marks around the + sign; ZoomOutItem below does the same with the - sign.
inline constexpr TUiText ZoomInItem{"拡大表示\tCtrl+\"+\"", "ZoomIn\tCtrl+\"+\""};
inline constexpr TUiText ZoomOutItem{"縮小表示\tCtrl+\"-\"", "ZoomOut\tCtrl+\"-\""};
inline constexpr TUiText EventWaitItem{"イベント再生にウェイトを掛ける", "Event playing with weight"};
inline constexpr TUiText EventStopItem{"イベント再生の停止", "Stop event playing"};
inline constexpr TUiText CopyItem{"表示画面のコピー（クリップボードへ）", "Paste to clipboard"};
inline constexpr TUiText CaptureSaveItem{"デフォルトパスに年月日番号でBITMAP保存", "Quick save as BMP"};
inline constexpr TUiText WindowMenu{"ｳｨﾝﾄﾞｳ(&W)", "Window(&W)"};
inline constexpr TUiText WindowCascadeItem{"重ねて表示(&C)", "Cascade(&C)"};
inline constexpr TUiText WindowTileItem{"並べて表示(&C)", "Tile(&C)"};
inline constexpr TUiText WindowArrangeItem{"ｱｲｺﾝの整列(&A)", "Arrange(&A)"};
inline constexpr TUiText WindowMinimizeItem{"すべてをｱｲｺﾝ(&M)", "Minimize(&M)"};
inline constexpr TUiText NetworkItem{"ﾈｯﾄﾜｰｸ(&N)", "Network(&N)"};
inline constexpr TUiText NetHomepageItem{"vellumTideのWebPageをブラウザで開く",
                                         "Open vellumTide support site through WebBrowser"};
inline constexpr TUiText NetUploadItem{"画像イベントデータのアップロードをブラウザで行う",
                                       "Upload image through WebBrowser"};
inline constexpr TUiText NetLatestItem{"最新の投稿を見る", "View latest contribution."};
inline constexpr TUiText ShowAllToolItem{"全てのツールを表示", "Show all tools"};
inline constexpr TUiText DefaultToolPosItem{"ツール位置の初期化", "Set default tool pos"};
inline constexpr TUiText ToolWinItem{"ツールボックス表示", "Show ToolBox"};
inline constexpr TUiText ColorWinItem{"カラーパレット表示", "Show ColorPalette"};
inline constexpr TUiText BrushWinItem{"ブラシツール表示", "Show BrushWindow"};
inline constexpr TUiText PreviewWinItem{"プレビュー表示", "Show PreviewWindow"};
inline constexpr TUiText LayerWinItem{"レイヤーウィンドウ表示", "Show LayerWindow"};
inline constexpr TUiText NetClientItem{"ネットワークウィンドウ表示 (&N)...", "Show NetworkWindow(&N)..."};
inline constexpr TUiText NetFinishItem{"ネットワークの終了 (&E)", "Finish Networking(&E)"};
inline constexpr TUiText HelpMenu{"ﾍﾙﾌﾟ(&H)", "Help(&H)"};
inline constexpr TUiText HelpWindowItem{"簡易ヘルプウィンドウ表示(&H)...", "Show help(&H)..."};
// JapaneseItem and EnglishItem read the same in both languages, so each language is offered under
// its own name whichever one is current.
inline constexpr TUiText JapaneseItem{"Japanese(&J)", "Japanese(&J)"};
inline constexpr TUiText EnglishItem{"English(&E)", "English(&E)"};

// ---- Tool windows -------------------------------------------------------------------------
inline constexpr TUiText ChatWindowCaption{"チャットウィンドウ", "ChatWindow"};
inline constexpr TUiText NetWindowCaption{"ネットワークウィンドウ", "NetworkWindow"};
inline constexpr TUiText NetServerTab{"サーバ待機", "Server"};
inline constexpr TUiText NetClientTab{"クライアント接続", "Client"};
inline constexpr TUiText NetPreferenceTab{"ネットワーク設定", "Network Preference"};
inline constexpr TUiText NetPortLabel{"ポート番号", "Port"};
inline constexpr TUiText NetAddressLabel{"接続先IP", "Connect IP"};
inline constexpr TUiText NetMaxMemberLabel{"最大人数", "MaxMember"};
inline constexpr TUiText NetLayerNumLabel{"レイヤ数", "LayerNum"};
inline constexpr TUiText NetUserLabel{"ユーザ名", "UserName"};
inline constexpr TUiText NetPasswordLabel{"パスワード", "Password"};
inline constexpr TUiText NetStandByButton{"待機", "Stand by"};
inline constexpr TUiText NetConnectButton{"接続", "Connect"};
// Our own: the lobby asked for a session with settings that cannot be used.
inline constexpr TUiText LobbySettingsBad{
    "ロビーの設定が正しくないため、ネットワークを開始できません：",
    "The lobby's settings are not valid; no network session was started:"};
inline constexpr TUiText ChatMessageLabel{"メッセージ", "Message"};
inline constexpr TUiText ColorWindowCaption{"カラーパレット", "Color Palette"};
inline constexpr TUiText ColorPaletteHint{
    "良く使う色を保存出来ます。左クリックで取り出し、右クリックで現在の色をストック出来ます。",
    "You can stock colors. Click to get, RightClick to stock brush color."};
inline constexpr TUiText LayerWindowCaption{"レイヤー管理ウィンドウ", "Layer Window"};
inline constexpr TUiText PreviewWindowCaption{"Preview Window", "Preview Window"};
inline constexpr TUiText EnvWindowCaption{"環境設定", "Preference"};
inline constexpr TUiText EnvJpegQuality{"JPEG保存品質", "JPEG Save Quality"};
inline constexpr TUiText EnvGrid{"グリッド", "Grid"};
// EnvOK and EnvCancel are separate from DialogOK and DialogCancel below. The two cancels are
// written with different Japanese characters, so changing one pair leaves the other as it is.
inline constexpr TUiText EnvOK{"OK", "OK"};
inline constexpr TUiText EnvCancel{"ｷｬﾝｾﾙ", "Cancel"};

// ---- Event playback options -----------------------------------------------------------
inline constexpr TUiText EventMulCaption{"イベント再生オプション", "Event playback options"};
inline constexpr TUiText EventMulScaleGroup{"再生倍率", "Playback scale"};
inline constexpr TUiText EventMulActualSize{"等倍再生 (推奨)", "Actual size (recommended)"};
inline constexpr TUiText EventMulScaled{"拡大縮小再生", "Scaled"};
inline constexpr TUiText EventMulFactorGroup{"倍率設定", "Scale factor"};
inline constexpr TUiText EventMulTimes{"倍で再生", "times"};
// EnvMulNote1 and EventMulNote2 carry their own bullet inside the string: "・" in Japanese and "- "
// in English.
inline constexpr TUiText EventMulNote1{"・拡縮再生時のデータ再現は、保証出来ません",
                                       "- A scaled replay may not reproduce the picture exactly"};
inline constexpr TUiText EventMulNote2{"・再生後のデータ追記は不具合を起こします",
                                       "- Drawing on after a scaled replay may go wrong"};
// A third cancel text, again in half-width characters on the Japanese side, kept apart from
// EnvCancel and DialogCancel.
inline constexpr TUiText EventMulCancel{"ｷｬﾝｾﾙ", "Cancel"};

// ---- Selection list -----------------------------------------------------------------------
inline constexpr TUiText SelectWindowCaption{"選択範囲Win", "Selections"};

// ---- Simple help window -----------------------------------------------------------------
inline constexpr TUiText HelpWindowCaption{"簡易ヘルプウィンドウ", "Help Window"};
// HelpLines below is an unsized array, so its length is the count of its initialisers, empty
// separator pairs included. Its last line names 8 recent files, the value of
// TRecentFiles::MaxCount, so the two must change together.
inline constexpr TUiText HelpShortcutTab{"ショートカット", "Short cuts"};
// The shortcut list, one line each; an empty line stands between groups. The English
// line is the key text, a space (two after the first two) and the description in double
// quotes; the Ctrl+Spoit line has no closing quote, and the last Japanese line no opening
// bracket, as the list has always read.
inline constexpr TUiText HelpLines[] = {
    {"[Ctrl][+] / [F5] 『ズームイン』", "[Ctrl][+] / [F5]  \"ZoomIn\""},
    {"[Ctrl][-] / [F6] 『ズームアウト』", "[Ctrl][-] / [F6]  \"ZoomOut\""},
    {"[SPACE][Ctrl][クリック] 『ズームイン』", "[SPACE][Ctrl][Click] \"ZoomIn\""},
    {"[SPACE][Ctrl][Alt][クリック] 『ズームアウト』", "[SPACE][Ctrl][Alt][Click] \"ZoomOut\""},
    {"", ""},
    {"[Ctrl][Alt][+] 『ズームイン（ウィンドウサイズ自動変更）』",
     "[Ctrl][Alt][+] \"ZoomIn (Auto window resize)\""},
    {"[Ctrl][Alt][-] 『ズームアウト（ウィンドウサイズ自動変更）』",
     "[Ctrl][Alt][-] \"ZoomOut (Auto window resize)\""},
    {"[Ctrl][Z] 『アンドゥ （各レイヤに対して最大８回）』", "[Ctrl][Z] \"Undo (Max 8 times /layer)\""},
    {"", ""},
    {"[Delete] 『アクティブレイヤを無色化する』", "[Delete] \"Clear layer\""},
    {"[Insert] 『アクティブレイヤを描画色で塗りつぶす』", "[Insert] \"Fill layer use brush color\""},
    {"", ""},
    {"[SPACE][ドラッグ] 『表示画面のスクロール』", "[SPACE][Drag] \"Scroll view\""},
    {"[Alt][ドラッグ] 『表示画面の一時的な回転 ([Alt]で戻る)』",
     "[Alt][Drag] \"Rotate view ([Alt] to return)\""},
    {"[Ctrl][Alt][ドラッグ] 『横移動で、ペンサイズを変更』", "[Ctrl][Alt][Drag] \"Change pen width\""},
    {"[右クリック] 又は [Shift]『スポイト：カーソル位置の色を、描画色に取り込む』",
     "[Right click] or [Shift] \"Spoit: Pick up cursor position's color\""},
    {"[Ctrl+スポイト] 『アクティブレイヤの色を取り込む』", "[Ctrl+Spoit] \"Pick up ActiveLayer's color"},
    {"", ""},
    {"[Tab]  『ツールウィンドウの表示・非表示切り替え』", "[Tab] \"Show/Hide, ToolWindow\""},
    {"[A] 『描画ツール・ペンに切り替え』", "[A] \"BrushTool/ Pen\""},
    {"[S] 『描画ツール・水彩に切り替え』", "[S] \"BrushTool/ Watercolor\""},
    {"[D] 『描画ツール・水滴に切り替え』", "[D] \"BrushTool/ Blur\""},
    {"[F] 『描画ツール・消しゴムに切り替え』", "[F] \"BrushTool/ Eraser\""},
    {"[E] 『描画ツールの、ひとつ左の設定にする』", "[E] \"BrushTool/ Change to the setting on the left\""},
    {"[R] 『描画ツールの、ひとつ右の設定にする』", "[R] \"BrushTool/ Change to the setting on the right\""},
    {"[ぼかし筆にダブルクリックで切りかえ] 『旧ぼかし筆に』",
     "[Change to Blur with double click] \"Former blur brush\""},
    {"", ""},
    {"[Ctrl+レイヤ可視/不可視ボタンのクリック] 可視/不可視状態の全体反転』",
     "[Ctrl+ Layer visible button] \"Set the layer visible inverse\""},
    {"", ""},
    {"[ファイル]-[開く] 『PNG と OpenRaster (.ora) も開ける』", "[File]-[Open] \"Also opens PNG and OpenRaster (.ora)\""},
    {"[ファイル]-[PNG 形式でエクスポート] 『画像を PNG で保存』", "[File]-[Export PNG] \"Save the picture as PNG\""},
    {"[ファイル]-[OpenRaster 形式でエクスポート] 『レイヤごと .ora で保存』",
     "[File]-[Export OpenRaster] \"Save the picture with its layers as .ora\""},
    {"[ファイル]-[最近使ったファイル] 『最近の８ファイルを開く』", "[File]-[Recent files] \"Open one of the last 8 files\""},
};

// ---- Paper dialogs ----------------------------------------------------------------------
// The size and resolution dialogs take their window captions from ResizeCaption and
// ResolutionCaption above.
inline constexpr TUiText NewPaperCaption{"新規作成", "New"};
// The five stored sizes' tabs read this prefix followed by 1 to 5.
inline constexpr TUiText NewPresetTabPrefix{"*", "*"};
inline constexpr TUiText NewClipboardTab{"*Clipboard's Size", "*Clipboard's Size"};
inline constexpr TUiText NewPixelUnit{"[pixel]", "[pixel]"};
inline constexpr TUiText PaperWidthLabel{"幅", "Width"};
inline constexpr TUiText PaperHeightLabel{"高さ", "Height"};
// NewPixelUnit and SizePixelUnit differ only in the spaces inside the brackets, and each is its
// own constant.
inline constexpr TUiText SizePixelUnit{"[ pixel ]", "[ pixel ]"};
// The nine anchor texts follow the order of TPaper::ResizeCanvas's anchors 0..8: AnchorTopLeft is
// 0, AnchorCenter is 4 and AnchorBottomRight is 8.
inline constexpr TUiText AnchorTopLeft{"左上寄せ", "TopLeft"};
inline constexpr TUiText AnchorTop{"上寄せ", "Top"};
inline constexpr TUiText AnchorTopRight{"右上寄せ", "TopRight"};
inline constexpr TUiText AnchorLeft{"左寄せ", "Left"};
inline constexpr TUiText AnchorCenter{"中央", "Center"};
inline constexpr TUiText AnchorRight{"右寄せ", "Right"};
inline constexpr TUiText AnchorBottomLeft{"左下寄せ", "BottomLeft"};
inline constexpr TUiText AnchorBottom{"下寄せ", "Bottom"};
inline constexpr TUiText AnchorBottomRight{"右下寄せ", "BottomRight"};
// ResoPixelPage reads the same as NewPixelUnit but is its own constant, so either can change
// alone.
inline constexpr TUiText ResoPixelPage{"[pixel]", "[pixel]"};
inline constexpr TUiText ResoPercentPage{"[%]", "[%]"};
inline constexpr TUiText ResoNewWidth{"新規幅", "NewWidth"};
inline constexpr TUiText ResoNewHeight{"新規高さ", "NewHeight"};
inline constexpr TUiText ResoFixRatio{"画像の縦横比の固定", "Fix width and height rate"};
inline constexpr TUiText ResoNote{"(注) 主に、画像の縮小に使ってください。", "(*) Use mainly minimize."};
inline constexpr TUiText DialogOK{"OK", "OK"};
inline constexpr TUiText DialogCancel{"キャンセル", "Cancel"};

// ---- Layer window -----------------------------------------------------------------------
// The window caption while no paper is open is LayerWindowCaption; with a paper it is
// LayerCaptionPrefix, the paper's memory in KB and LayerCaptionUnit. The combine question
// and refusal read the same in both languages.
inline constexpr TUiText LayerCaptionUnit{"KB", "KB"};
// LayerStatusLayer, LayerStatusUndo and LayerStatusUnit read as one line once the layer and undo
// figures in KB are put between them. For example, 120 and 40 give "Layer: 120[KB] / Undo:
// 40[KB]".
inline constexpr TUiText LayerStatusLayer{"Layer: ", "Layer: "};
inline constexpr TUiText LayerStatusUndo{"[KB] / Undo: ", "[KB] / Undo: "};
inline constexpr TUiText LayerStatusUnit{"[KB]", "[KB]"};
inline constexpr TUiText LayerMenuLayer{"レイヤー", "Layer"};
inline constexpr TUiText LayerMenuEdit{"編集", "Edit"};
inline constexpr TUiText LayerMenuFilter{"フィルタ", "Filter"};
inline constexpr TUiText LayerMultiItem{"新規作成 (乗算レイヤ / 標準)", "NewLayer (MultiplyMode/Default)"};
inline constexpr TUiText LayerAddItem{"新規作成 (加算レイヤ)", "NewLayer (AddMode)"};
inline constexpr TUiText LayerSubItem{"新規作成 (減算レイヤ)", "NewLayer (SubtractMode)"};
inline constexpr TUiText LayerDeleteItem{"アクティブレイヤの削除", "Delete (Active layer)"};
inline constexpr TUiText LayerCombineItem{"表示部分の統合", "Combine (Shown layer)"};
inline constexpr TUiText LayerCopyItem{"アクティブレイヤの複製", "Copy (Active layer)"};
inline constexpr TUiText LayerCombLowerItem{"下のレイヤに統合", "Combine to lower layer"};
inline constexpr TUiText LayerUpsideDownItem{"アクティブレイヤの上下反転",
                                             "Vertical turn over (Active layer)"};
inline constexpr TUiText LayerMirrorItem{"アクティブレイヤの左右反転", "Horizontal turn over (Active layer)"};
inline constexpr TUiText LayerNegaposiItem{"アクティブレイヤのネガポジ反転", "Reversal (Active layer)"};
inline constexpr TUiText LayerRot180Item{"アクティブレイヤの180度回転", "Rotate 180[deg] (Active layer)"};
inline constexpr TUiText LayerCombineQuestion{"取り消し出来ませんが、統合しますか？",
                                              "取り消し出来ませんが、統合しますか？"};
inline constexpr TUiText LayerCombineRefused{"別種レイヤの統合は出来ません！",
                                             "別種レイヤの統合は出来ません！"};

// ---- Colour window ----
// The caption and the palette hint are ColorWindowCaption and ColorPaletteHint above.
inline constexpr TUiText ColorCurrentHint{"現在選択されている色です。", "This is the current color."};

// ---- Brush window ----
inline constexpr TUiText PenCaptionPrefix{"筆情報 : ", "BrushInfo : "};
// Indexed by the brush kind 0..4.
inline constexpr TUiText PenKindNames[] = {
    {"『鉛筆/ペン』", "\"Pencil/Pen\""},   {"『水彩風』", "\"Watercolor\""},
    {"『旧ぼかし』", "\"Blur (former)\""}, {"『消しゴム』", "\"Eraser\""},
    {"『新ぼかし』", "\"Blur (new)\""},
};
// PenKindNames above holds five entries for brush kinds 0..4, so an index outside that range reads
// past the array. The On and Off texts here come in pairs, one pair for each pressure or edge
// switch.
inline constexpr TUiText PenSizeOn{"筆圧サイズON", "EnableSize"};
inline constexpr TUiText PenSizeOff{"筆圧サイズOFF", "DisableSize"};
inline constexpr TUiText PenTransparencyOn{"筆圧透明度ON", "EnableTransparency"};
inline constexpr TUiText PenTransparencyOff{"筆圧透明度OFF", "DisableTransparency"};
inline constexpr TUiText PenEdgeOn{"縁を滑らかにする", "EnableEdgeSmooth"};
inline constexpr TUiText PenEdgeOff{"縁を滑らかにしない", "DisableEdgeSmooth"};
// These labels end in spaces, PenWidthLabel with two on the Japanese side, so a value placed
// directly after them stays apart from the word.
inline constexpr TUiText PenMinLabel{"最小サイズ ", "MinimumSize "};
inline constexpr TUiText PenWidthLabel{"最大筆幅  ", "BrushWidth "};
inline constexpr TUiText PenGammaLabel{"筆圧補正 ", "PressCorrect "};
inline constexpr TUiText PenEffectLabel{"効果 ", "Effect "};
inline constexpr TUiText PenEnvLabel{"環境影響 ", "EnvEffect "};
inline constexpr TUiText PenSpeedLabel{"浸透速度 ", "Penetrate "};
// PenPercentUnit and PenPixelUnit match ResoPercentPage and NewPixelUnit letter for letter, but
// are separate constants.
inline constexpr TUiText PenPercentUnit{"[%]", "[%]"};
inline constexpr TUiText PenPixelUnit{"[pixel]", "[pixel]"};
// The slider hints stay Japanese in both languages. The saved-preset caption is
// PresetSaved above.
inline constexpr TUiText PenEffectHint{"最初に触れた色が、どれだけ描画色に影響するか",
                                       "最初に触れた色が、どれだけ描画色に影響するか"};
inline constexpr TUiText PenEnvHint{"描画周囲の色がどれだけ影響するか", "描画周囲の色がどれだけ影響するか"};
inline constexpr TUiText PenSpeedHint{"選択している色に変化するまでのストローク距離長",
                                      "選択している色に変化するまでのストローク距離長"};
inline constexpr TUiText PenBlurEffectHint{"どれだけ強力にボカシをかけるか",
                                           "どれだけ強力にボカシをかけるか"};

}  // namespace txt

}  // namespace vt
