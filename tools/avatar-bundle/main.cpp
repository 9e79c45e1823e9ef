/*
 * Passes the command-line words after the program name to the bundle tool, with standard output
 * for its text, and returns its result as the exit code.
 */
#include <iostream>

#include "tools/avatar-bundle/BundleTool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return avs::BundleTool::Main(args, std::cout);
}
