/*
 * Implements the convert and export-events commands. RunConvert checks the extensions and loads
 * the input through LoadCliInput, which replays event files behind a progress line. It then writes
 * the document either as a native file, with its first stroke stream as the history, or as an
 * OpenRaster archive. RunExportEvents loads a native file and copies its stored history bytes, cut
 * at the end marker found by CountEvents, into an event file. Failures go through Failed with
 * kExitFailed; argument errors return kExitUsage.
 */
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/cli_commands.h"
#include "app/cli/cli_input.h"
#include "app/cli/cli_io.h"
#include "app/cli/cli_progress.h"

namespace vt {

namespace {

// Checks the two positional arguments' extensions; prints the usage error otherwise.
bool TwoFiles(const char* command, const std::vector<std::string>& args, TImageFormat in, TImageFormat out,
              std::ostream& err) {
  // The argument count and both extensions must match, e.g. "a.wpb b.wpe" passes for
  // export-events, while "a.wpe b.wpe" or a third word fails.
  if (args.size() == 2 && ImageFormatOf(args[0]) == in && ImageFormatOf(args[1]) == out) return true;
  err << "vellumtide-cli " << command << ": expects INPUT" << (in == TImageFormat::Native ? ".wpb" : ".wpe")
      << " and OUTPUT" << (out == TImageFormat::Native ? ".wpb" : ".wpe") << "\n";
  PrintUsage(err);
  return false;
}

int Failed(std::ostream& err, const std::string& what) {
  err << "vellumtide-cli: " << what << "\n";
  return kExitFailed;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  // With the wrong argument count both formats become Unknown, so the single check below reports
  // the usage error.
  const TImageFormat from = args.size() == 2 ? ImageFormatOf(args[0]) : TImageFormat::Unknown;
  const TImageFormat to = args.size() == 2 ? ImageFormatOf(args[1]) : TImageFormat::Unknown;
  const bool readable = from == TImageFormat::EventFile || from == TImageFormat::Native ||
                        from == TImageFormat::Png || from == TImageFormat::OpenRaster;
  if (!readable || (to != TImageFormat::Native && to != TImageFormat::OpenRaster)) {
    err << "vellumtide-cli convert: expects INPUT (.wpe, .wpb, .png or .ora) and OUTPUT (.wpb or .ora)\n";
    PrintUsage(err);
    return kExitUsage;
  }
  TCliInput in;
  std::string reason;
  TProgressLine progress(err, "convert");
  progress.Show("reading", 0);
  // A scale of 1.0 keeps event replays at their stored size, and pictures=true lets .png and .ora
  // in. The callback keeps rewriting the same "reading" line.
  const bool loaded = LoadCliInput(args[0], 1.0f, in, reason, true,
                                   [&](std::int32_t percent) { progress.Show("reading", percent); });
  // The reading line is ended before any error text, so a failure message starts on a line of its
  // own.
  progress.Finish();
  if (!loaded) return Failed(err, args[0] + ": " + reason);
  TDrawDocument& doc = *in.document;
  progress.Show("writing", 0);
  bool written = false;
  if (to == TImageFormat::Native) {
    written = SaveToFile(CliFileStore(), args[1], doc.Paper, doc.StrokeStreams[0]);
  } else {
    std::vector<std::uint8_t> bytes;
    // The archive is written only after encoding succeeds; in a build without the platform layer
    // the encoder always returns false, so this reports "cannot write".
    written = EncodeOpenRasterFile(doc.Paper, bytes) && CliFileStore().WriteDurably(args[1], bytes);
  }
  progress.Show("writing", 100);
  progress.Finish();
  if (!written) return Failed(err, "cannot write " + args[1]);
  return kExitOk;
}

int RunExportEvents(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  if (!TwoFiles("export-events", args, TImageFormat::Native, TImageFormat::EventFile, err)) return kExitUsage;
  TCliInput in;
  std::string reason;
  if (!LoadCliInput(args[0], 1.0f, in, reason)) return Failed(err, args[0] + ": " + reason);
  // A paper marked ExportBlocked, or a file whose embedded history did not decode as Ok, has no
  // history to hand out.
  if (in.document->Paper.ExportBlocked || !in.historyParsed)
    return Failed(err, args[0] + ": the history of this picture cannot be exported");
  // The history as the file stores it, through its end marker.
  const auto history = std::span(in.bytes).subspan(in.layout.historyOffset, in.layout.historyLength);
  const TEventStats stats = CountEvents(history);
  // Only the bytes through the end marker are written. CountEvents stops at the first record that
  // is not Complete, so bytes after that point in the stored history range are not copied.
  if (!CliFileStore().WriteDurably(args[1], history.first(stats.length)))
    return Failed(err, "cannot write " + args[1]);
  return kExitOk;
}

}  // namespace vt
