#pragma once
// Text from outside (file contents, paths) made safe to show in a one-line message.

#include <string>
#include <string_view>

// The bytes of text with every byte outside printable ASCII (32..126) written as \xNN
// (two lower-case hex digits), so that a message cannot move a terminal's cursor or
// retitle it, nor break its line.
std::string printableBytes(std::string_view text);
