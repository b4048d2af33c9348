#pragma once

#include "app/command_line.h"

// The tray program with its windows, in the library that pendrake loads only
// to show them: creates the QApplication, listens on the instance channel and
// runs until Quit. Returns the exit status.
extern "C" int runWindowedProgram(int* argc, char** argv, const CommandLine* line);
using WindowedProgramEntry = decltype(&runWindowedProgram);
inline constexpr char WindowedProgramEntryName[] = "runWindowedProgram";
