#pragma once
// The path of the running program's file, read from the operating system.

#include <string>

// The running program's file from /proc/self/exe with symlinks resolved (empty on failure).
std::string executableFilePath();
