#pragma once

#include "app/command_line.h"

// The modes that run without a window. Each prints its result on stdout and
// returns the process exit code.
int runCheckCommand(const CommandLine& line);
int runListCommand(const CommandLine& line);
int runReadCommand(const CommandLine& line);
int runInspectCommand(const CommandLine& line);
