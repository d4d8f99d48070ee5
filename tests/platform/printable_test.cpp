// Text from outside shown in messages: printable ASCII as it is, every other byte as \xNN.

#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableBytes, EscapesEveryByteOutsidePrintableAscii) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"plain text ~!", "plain text ~!"},
        {"a\x1b]0;title\x07z", "a\\x1b]0;title\\x07z"},          // a terminal's title sequence
        {"two\nlines\r", "two\\x0alines\\x0d"},                   // line breaks stay on one line
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x7f\x80\xff", "\\x7f\\x80\\xff"},                      // DEL and bytes past ASCII
        {"\x1f \x20", "\\x1f  "},                                 // the edges of printable
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printableBytes(c.text), c.shown);
    }
}

} // namespace
