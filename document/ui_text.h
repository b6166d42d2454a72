#pragma once

#include <cstdint>

namespace vt {

enum class TLanguage { Japanese, English };

// One interface text in both languages. The windows show In(current language); the CLI
// and the tests read the same table.
struct TUiText {
  const char* ja;
  const char* en;
  constexpr const char* In(TLanguage language) const { return language == TLanguage::Japanese ? ja : en; }
};

// The interface texts, one constant per role. Texts that stay Japanese in both languages
// carry the same string twice.
namespace txt {

// ---- Messages ---------------------------------------------------------------------------
inline constexpr TUiText FileNotFound{"ファイルが見つかりません！", "Can not find file!"};
inline constexpr TUiText UnknownFormat{"未知の形式です！", "Unknown file format!"};
inline constexpr TUiText WarningTitle{"警告", "Warning"};
inline constexpr TUiText ExportBlockQuestion{
    "以降、イベントデータがエクスポート出来なくなりますが、宜しいですか？",
    "After this event, you can't export event data, OK?"};
inline constexpr TUiText ClipboardNotBitmap{"クリップボードのデータはビットマップ形式ではありません。",
                                            "Clip board's data is not BITAMP format"};
inline constexpr TUiText ReplayFinished{"インポートファイル再生終了", "Imported"};
inline constexpr TUiText ReplayStopped{"再生を停止しました", "Stopped event playing"};
inline constexpr TUiText ReplayRunning{"インポートファイル再生中", "Playing imported file"};
inline constexpr TUiText LayerCaptionPrefix{"レイヤ/ 使用メモリ ", "Layer/ used memory "};
inline constexpr TUiText QuitQuestion{"アプリケーションを終了しますか？",
                                      "Are you ready to close application?"};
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
inline constexpr TUiText ReadFailed{"ファイルを読み込めませんでした：", "Could not read the file:"};
inline constexpr TUiText CaptureFailed{"キャプチャを保存できませんでした：",
                                       "Could not save the capture in:"};
inline constexpr TUiText UnknownSaveFormat{"この拡張子の形式では保存できません（.wpb .bmp .jpg）：",
                                           "Can not save in this format (use .wpb, .bmp or .jpg):"};

inline constexpr TUiText InformationTitle{"情報", "Information"};
inline constexpr TUiText QuestionTitle{"確認", "Confirm"};
inline constexpr TUiText ErrorTitle{"エラー", "Error"};
// File dialog filters: pairs of a description and its patterns, separated by ";;".
inline constexpr TUiText OpenFilter{
    "読み込み可能ﾌｧｲﾙ (*.wpb *.bmp *.jpg *.jpeg);;vellumTide1.1 形式 (*.wpb);;Windows ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ形式 (*.bmp);;JPEG format (*.jpg *.jpeg)",
    "Readable files (*.wpb *.bmp *.jpg *.jpeg);;vellumTide1.1 format (*.wpb);;Windows bitmap (*.bmp);;JPEG format (*.jpg *.jpeg)"};
inline constexpr TUiText SaveFilter{
    "vellumTide1.1 形式 (*.wpb);;Windows ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ形式 (*.bmp);;JPEG format (*.jpg)",
    "vellumTide1.1 format (*.wpb);;Windows bitmap (*.bmp);;JPEG format (*.jpg)"};
inline constexpr TUiText SaveCopyFilter{"Windows ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ形式 (*.bmp);;JPEG format (*.jpg)",
                                        "Windows bitmap (*.bmp);;JPEG format (*.jpg)"};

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
inline constexpr TUiText HelpMenu{"ﾍﾙﾌﾟ(&H)", "Help(&H)"};
inline constexpr TUiText JapaneseItem{"Japanese(&J)", "Japanese(&J)"};
inline constexpr TUiText EnglishItem{"English(&E)", "English(&E)"};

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
inline constexpr TUiText SizePixelUnit{"[ pixel ]", "[ pixel ]"};
inline constexpr TUiText AnchorTopLeft{"左上寄せ", "TopLeft"};
inline constexpr TUiText AnchorTop{"上寄せ", "Top"};
inline constexpr TUiText AnchorTopRight{"右上寄せ", "TopRight"};
inline constexpr TUiText AnchorLeft{"左寄せ", "Left"};
inline constexpr TUiText AnchorCenter{"中央", "Center"};
inline constexpr TUiText AnchorRight{"右寄せ", "Right"};
inline constexpr TUiText AnchorBottomLeft{"左下寄せ", "BottomLeft"};
inline constexpr TUiText AnchorBottom{"下寄せ", "Bottom"};
inline constexpr TUiText AnchorBottomRight{"右下寄せ", "BottomRight"};
inline constexpr TUiText ResoPixelPage{"[pixel]", "[pixel]"};
inline constexpr TUiText ResoPercentPage{"[%]", "[%]"};
inline constexpr TUiText ResoNewWidth{"新規幅", "NewWidth"};
inline constexpr TUiText ResoNewHeight{"新規高さ", "NewHeight"};
inline constexpr TUiText ResoFixRatio{"画像の縦横比の固定", "Fix width and height rate"};
inline constexpr TUiText ResoNote{"(注) 主に、画像の縮小に使ってください。", "(*) Use mainly minimize."};
inline constexpr TUiText DialogOK{"OK", "OK"};
inline constexpr TUiText DialogCancel{"キャンセル", "Cancel"};

}  // namespace txt

}  // namespace vt
