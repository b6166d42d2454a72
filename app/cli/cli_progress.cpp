/*
 * Holds the process-wide terminal flag and TProgressLine, which rewrites one stderr line after a
 * carriage return and ends it with a newline in Finish.
 */
#include "app/cli/cli_progress.h"

#include <ostream>
#include <utility>

namespace vt {

namespace {
bool progressOnTerminal = false;
}

void SetProgressOnTerminal(bool on) { progressOnTerminal = on; }
bool ProgressOnTerminal() { return progressOnTerminal; }

TProgressLine::TProgressLine(std::ostream& err, std::string command, bool enabled)
    : err_(err), command_(std::move(command)), enabled_(enabled) {}

void TProgressLine::Show(const std::string& step, std::int32_t percent) {
  if (!enabled_) return;
  std::string line = command_ + ": " + step + " " + std::to_string(percent) + "%";
  // Repeating the same step and percentage prints nothing.
  if (line == last_) return;
  // Blanks cover what a longer previous line left.
  const std::size_t width = line.size();
  // Example: after "render: reading 100%" (20 characters), "render: writing 0%" (18) gets two
  // blanks, and last_ keeps the 18 characters without them.
  if (last_.size() > width) line.append(last_.size() - width, ' ');
  err_ << '\r' << line << std::flush;
  last_ = line.substr(0, width);
  open_ = true;
}

void TProgressLine::Finish() {
  if (!open_) return;
  err_ << '\n' << std::flush;
  open_ = false;
  last_.clear();
}

}  // namespace vt
