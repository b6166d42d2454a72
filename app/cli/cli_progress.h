#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vt {

// Whether progress lines are drawn: only when the error stream is a terminal, so that
// logs and pipes get no carriage returns. The program sets it at start; off by default.
void SetProgressOnTerminal(bool on);
bool ProgressOnTerminal();

// One line rewritten in place: "render: replaying 42%". Finish() ends the line.
class TProgressLine {
 public:
  TProgressLine(std::ostream& err, std::string command, bool enabled = ProgressOnTerminal());
  ~TProgressLine() { Finish(); }
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  void Show(const std::string& step, std::int32_t percent);
  void Finish();

 private:
  std::ostream& err_;
  std::string command_;
  bool enabled_;
  bool open_ = false;
  std::string last_;
};

}  // namespace vt
