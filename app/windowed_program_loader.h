#pragma once

#include "app/command_line.h"

// Loads the windowed program's library, found beside the program (the build
// tree) or in the installation's library folder, and runs it. A library that
// is missing or cannot be loaded is reported on stderr with status 1.
int loadAndRunWindowedProgram(int& argc, char** argv, const CommandLine& line);
