#pragma once
// The text screen before graphics start: what the program writes to standard output.

#include <string_view>

// Writes text to standard output at once (and to the window's text screen). A failed
// write ends the program with a runtime error.
void writeText(std::string_view text);
