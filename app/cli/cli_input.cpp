/*
 * Opens the tool's inputs and holds the helpers the commands share. LoadCliInput picks the format
 * from the file name and reads the whole file into TCliInput::bytes under a size cap for that
 * format. It then replays the file headless into the document, imports it as a picture, or decodes
 * it as a native file and records its layout. CountEvents walks a record stream with CheckRecord
 * and counts records per kind under the names EventKindName gives. SplitArgs separates positional
 * words from --options.
 */
#include "app/cli/cli_input.h"

#include <algorithm>

#include "app/cli/cli_io.h"
#include "document/event_file.h"
#include "document/replay_driver.h"

namespace vt {

namespace {

// Replays the event bytes at the given scale into the fresh document. A stream that replays but
// never sets up a paper is still rejected, since the commands go on to write that paper.
bool LoadEventInput(TCliInput& input, float scale, std::string& reason,
                    const std::function<void(std::int32_t)>& progress) {
  if (!ReplayHeadless(*input.document, input.bytes.data(), input.bytes.size(), scale, progress)) {
    reason = "not a valid event file";
    return false;
  }
  if (!input.document->Paper.Ready) {
    reason = "the event file creates no paper";
    return false;
  }
  return true;
}

// Decodes a native file into the paper and the first stroke stream. Only UnknownFormat is fatal.
// Any other outcome that is not Ok still opens the picture but leaves historyParsed false, which
// export-events checks before it copies the history.
bool LoadNativeInput(TCliInput& input, const std::string& path, std::string& reason) {
  TDrawDocument& doc = *input.document;
  const TLoadOutcome outcome = DecodeNative(input.bytes, doc.Paper, doc.StrokeStreams[0], path);
  if (outcome == TLoadOutcome::UnknownFormat) {
    reason = "not a valid native file";
    return false;
  }
  // The layout gives export-events the offset and length of the stored history inside input.bytes.
  ParseNativeLayout(input.bytes, input.layout);
  input.historyParsed = outcome == TLoadOutcome::Ok;
  // Rebuilt after decoding so that render and convert read a composite that matches the decoded
  // layers.
  doc.Paper.RecompositeAll();
  return true;
}

}  // namespace

bool LoadCliInput(const std::string& path, float scale, TCliInput& input, std::string& reason, bool pictures,
                  const std::function<void(std::int32_t)>& progress) {
  input.format = ImageFormatOf(path);
  // PNG and OpenRaster are accepted only when the caller passes pictures. export-events leaves it
  // false, so it takes only .wpe and .wpb files.
  const bool picture = input.format == TImageFormat::Png || input.format == TImageFormat::OpenRaster;
  if (input.format != TImageFormat::EventFile && input.format != TImageFormat::Native &&
      !(pictures && picture)) {
    reason = pictures ? "input must be a .wpe, .wpb, .png or .ora file" : "input must be a .wpe or .wpb file";
    return false;
  }
  // Each format has its own cap on the bytes the store may read; a refused read is reported as
  // "cannot read".
  const std::size_t limit = input.format == TImageFormat::Native      ? kMaxNativeFileBytes
                            : input.format == TImageFormat::EventFile ? kMaxEventFileBytes
                                                                      : kMaxImageFileBytes;
  if (!CliFileStore().ReadAll(path, limit, input.bytes)) {
    reason = "cannot read " + path;
    return false;
  }
  // Only the replay path reports progress, and scale is used only here; pictures and native files
  // ignore it.
  if (input.format == TImageFormat::EventFile) return LoadEventInput(input, scale, reason, progress);
  if (picture) return ImportPictureFile(input.bytes, input.format, path, *input.document, reason);
  return LoadNativeInput(input, path, reason);
}

// Maps a record code to the name used in per-kind counts. A code outside TEventKind falls out of
// the switch to "Unknown", so all such codes are counted together under that one name.
const char* EventKindName(std::uint16_t code) {
  switch (static_cast<TEventKind>(code)) {
    case TEventKind::StrokePen:
      return "StrokePen";
    case TEventKind::StrokeWatercolour:
      return "StrokeWatercolour";
    case TEventKind::StrokeBlur:
      return "StrokeBlur";
    case TEventKind::StrokeEraser:
      return "StrokeEraser";
    case TEventKind::StrokeNewBlur:
      return "StrokeNewBlur";
    case TEventKind::LayerNew:
      return "LayerNew";
    case TEventKind::LayerDelete:
      return "LayerDelete";
    case TEventKind::LayerCombineVisible:
      return "LayerCombineVisible";
    case TEventKind::LayerDuplicate:
      return "LayerDuplicate";
    case TEventKind::LayerMove:
      return "LayerMove";
    case TEventKind::LayerMergeDown:
      return "LayerMergeDown";
    case TEventKind::LayerUndo:
      return "LayerUndo";
    case TEventKind::LayerSelect:
      return "LayerSelect";
    case TEventKind::LayerVisible:
      return "LayerVisible";
    case TEventKind::LayerOpacity:
      return "LayerOpacity";
    case TEventKind::LayerType:
      return "LayerType";
    case TEventKind::LayerSolo:
      return "LayerSolo";
    case TEventKind::LayerFlipVertical:
      return "LayerFlipVertical";
    case TEventKind::LayerFlipHorizontal:
      return "LayerFlipHorizontal";
    case TEventKind::LayerRotate180:
      return "LayerRotate180";
    case TEventKind::LayerNegative:
      return "LayerNegative";
    case TEventKind::SelectionClear:
      return "SelectionClear";
    case TEventKind::SelectionFill:
      return "SelectionFill";
    case TEventKind::LayerOffset:
      return "LayerOffset";
    case TEventKind::RectClear:
      return "RectClear";
    case TEventKind::RectFill:
      return "RectFill";
    case TEventKind::PolygonClear:
      return "PolygonClear";
    case TEventKind::PolygonFill:
      return "PolygonFill";
    case TEventKind::StraightLine:
      return "StraightLine";
    case TEventKind::SelectionClearMask:
      return "SelectionClearMask";
    case TEventKind::SelectionFillMask:
      return "SelectionFillMask";
    case TEventKind::PaperNew:
      return "PaperNew";
    case TEventKind::PaperColour:
      return "PaperColour";
    case TEventKind::PaperResize:
      return "PaperResize";
    case TEventKind::PaperResolution:
      return "PaperResolution";
    case TEventKind::ImageRotateRight:
      return "ImageRotateRight";
    case TEventKind::ImageRotateLeft:
      return "ImageRotateLeft";
    case TEventKind::UndoClearAll:
      return "UndoClearAll";
    case TEventKind::UndoClearLayer:
      return "UndoClearLayer";
    case TEventKind::PaperNewAlt:
      return "PaperNewAlt";
    case TEventKind::VisibleFlipVertical:
      return "VisibleFlipVertical";
    case TEventKind::VisibleFlipHorizontal:
      return "VisibleFlipHorizontal";
    case TEventKind::VisibleRotate180:
      return "VisibleRotate180";
    case TEventKind::VisibleNegative:
      return "VisibleNegative";
    case TEventKind::EndOfEvents:
      return "EndOfEvents";
  }
  return "Unknown";
}

// Walks records from the start until one is not Complete or the end marker has been read. The
// marker's bytes count toward length but not toward events. Example: two 10-byte records and a
// 4-byte marker give events 2 and length 24; a stream cut off inside its second record gives
// events 1 and length 10.
TEventStats CountEvents(std::span<const std::uint8_t> stream) {
  TEventStats s;
  std::size_t at = 0;
  while (true) {
    const TRecordSpan r = CheckRecord(stream.data() + at, stream.size() - at);
    if (r.check != TRecordCheck::Complete) break;
    at += r.length;
    if (r.code == static_cast<std::uint16_t>(TEventKind::EndOfEvents)) break;
    s.events += 1;
    s.perKind[EventKindName(r.code)] += 1;
  }
  s.length = at;
  return s;
}

// Words that do not begin with "--", including "-" and "", are positional. Flags are stored with
// an empty value. A value option takes the next word, even one that begins with "--", and a
// repeated option keeps its last value. Example: {"a", "--scale", "2", "b"} gives positional {a,
// b} and options {--scale: 2}.
bool SplitArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions, std::vector<std::string>& positional,
               std::map<std::string, std::string>& options, std::string& reason) {
  auto has = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
      positional.push_back(a);
    } else if (has(flagOptions, a)) {
      options[a] = "";
    } else if (has(valueOptions, a)) {
      if (i + 1 >= args.size()) {
        reason = "option " + a + " needs a value";
        return false;
      }
      options[a] = args[++i];
    } else {
      reason = "unknown option " + a;
      return false;
    }
  }
  return true;
}

}  // namespace vt
