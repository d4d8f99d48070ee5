#pragma once
// Game controller mapping files: lines of "GUID,name,field:value,..." that tell the game
// controller layer how a controller's buttons and axes are wired. Read and checked here,
// before the window library is handed the text.

#include <cstddef>
#include <string>
#include <string_view>

// Largest mapping file read, in bytes (the whole public database is well under 1 MB).
constexpr std::size_t maxMappingFileBytes = 4u << 20;

// Checks the text of a mapping file: every line is empty, a comment starting with '#',
// or a mapping (a GUID of 32 hex digits or "xinput", a name, then at least one
// "field:value"). Returns "" when good, else a one-line message naming the first bad line.
std::string checkControllerMappings(std::string_view text);
// Reads a mapping file whole into text and checks it; "" when good, else a one-line
// message (no such file, not a regular file, too large, a bad line).
std::string readControllerMappings(const std::string& path, std::string& text);
