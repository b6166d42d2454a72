/*
 * Entry dispatch for the command-line tool. RunCli takes the arguments that follow the program
 * name and answers help and version itself. It hands each other recognised command, together with
 * its remaining words, to a Run* function from the command files. PrintUsage writes the shared
 * help text, adds the network commands' lines from PrintNetUsage, and is reused on every usage
 * error. Results are the exit codes kExitOk, kExitFailed and kExitUsage. Requested help goes to
 * out; help shown after a mistake goes to err.
 */
#include "app/cli/cli.h"

#include <ostream>

#include "app/cli/cli_commands.h"
#include "app/cli/net_commands.h"

namespace vt {

void PrintUsage(std::ostream& os) {
  // VT_VERSION is joined to its neighbours by adjacent string-literal concatenation, so it must
  // expand to a quoted string literal.
  os << "vellumtide-cli " VT_VERSION
        " - headless tools for vellumTide pictures and event files\n"
        "\n"
        "Usage:\n"
        "  vellumtide-cli --help        show this text\n"
        "  vellumtide-cli --version     show the version\n"
        "  vellumtide-cli render INPUT OUTPUT [--scale F] [--quality Q]\n"
        "      replay INPUT.wpe (at scale F) or open INPUT.wpb, .png or .ora and write the\n"
        "      picture as OUTPUT.bmp, OUTPUT.jpg (quality Q, default 80), OUTPUT.png or\n"
        "      OUTPUT.ora (OpenRaster, with its layers)\n"
        "  vellumtide-cli info INPUT [--json]\n"
        "      paper size, layers, event count and count per record kind of INPUT.wpe or .wpb\n"
        "  vellumtide-cli convert INPUT OUTPUT\n"
        "      replay INPUT.wpe or open INPUT.wpb, .png or .ora and save the picture as\n"
        "      OUTPUT.wpb (with its history) or OUTPUT.ora (its layers)\n"
        "  vellumtide-cli export-events INPUT.wpb OUTPUT.wpe\n"
        "      write the history stored in a native file as an event file\n";
  // The network lines sit between the file commands and the exit-code notes. In a build without
  // the platform layer PrintNetUsage writes nothing, so the help leaves out host and join.
  PrintNetUsage(os);
  os << "\n"
        "On a terminal, render and convert show their progress on one line.\n"
        "Exit codes: 0 success, 1 unreadable or invalid input or failed output, 2 wrong usage.\n";
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A call with no command at all is a usage error: the help goes to err and kExitUsage is
  // returned.
  if (args.empty()) {
    PrintUsage(err);
    return kExitUsage;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    PrintUsage(out);
    return kExitOk;
  }
  if (command == "--version") {
    out << "vellumtide-cli " VT_VERSION "\n";
    return kExitOk;
  }
  // Each subcommand sees only its own words, e.g. {"render", "a.wpe", "b.png"} passes {"a.wpe",
  // "b.png"} to RunRender.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "render") return RunRender(rest, out, err);
  if (command == "info") return RunInfo(rest, out, err);
  if (command == "convert") return RunConvert(rest, out, err);
  if (command == "export-events") return RunExportEvents(rest, out, err);
  if (command == "host") return RunHostCommand(rest, out, err);
  if (command == "join") return RunJoinCommand(rest, out, err);
  // The unknown word is echoed before the full help, and the result is kExitUsage as for a missing
  // command.
  err << "vellumtide-cli: unknown command '" << command << "'\n\n";
  PrintUsage(err);
  return kExitUsage;
}

}  // namespace vt
