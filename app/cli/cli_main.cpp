/*
 * Program entry: passes the arguments after the program name to RunCli, with progress lines on
 * only when stderr is a terminal.
 */
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/cli/cli.h"
#include "app/cli/cli_progress.h"

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vt::SetProgressOnTerminal(isatty(STDERR_FILENO) == 1);
  return vt::RunCli(args, std::cout, std::cerr);
}
