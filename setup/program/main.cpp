/*
 * Gives setup a console entry point: the UTF-8 arguments after the program name become one CP932
 * command line for WinMain, with null instance handles.
 */
#include "platform/win32/codepage.h"
#include "platform/win32/command_line.h"
#include "platform/win32/window.h"
#include "setup/app/setup_main.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8ToCp932(argv[i]));
  std::string commandLine = platform::JoinCommandLine(arguments);
  return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
