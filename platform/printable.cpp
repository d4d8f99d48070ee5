/*
 * Builds an escaped copy of a string in one pass over its bytes.
 */
#include "platform/printable.h"

std::string printableBytes(std::string_view text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so byte 0xe9 indexes digits 14 and 9, never a negative place.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 32 && u <= 126) {
            out += c;
        } else {
            out += "\\x";
            out += hexDigits[u >> 4];
            out += hexDigits[u & 15];
        }
    }
    return out;
}
