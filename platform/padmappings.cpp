/*
 * Reads a controller mapping file into memory and accepts it only if its whole text has the right
 * form. readControllerMappings opens the file, refuses what is not a regular file or is too large,
 * reads it in chunks and passes the text to checkControllerMappings. That splits it into lines,
 * skips blanks and comments, and has goodMapping judge the others, stopping at the first bad one.
 * Errors travel back as message strings, where an empty one means success.
 */
#include "platform/padmappings.h"
#include "platform/printable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t guidDigits = 32;

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool goodGuid(std::string_view guid)
{
    // Tested before the length, since these six characters would fail the 32-digit rule.
    if (guid == "xinput") {
        return true;
    }
    if (guid.size() != guidDigits) {
        return false;
    }
    for (char c : guid) {
        if (!isHex(c)) {
            return false;
        }
    }
    return true;
}

// A mapping line: GUID, name, then fields that are each empty or key:value with a key.
bool goodMapping(std::string_view line)
{
    for (char c : line) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 128 up pass, so a name may hold UTF-8; as a signed char they would be
        // negative and count as control characters.
        if ((u < 32 && c != '\t') || u == 127) {
            return false;
        }
    }
    const std::size_t guidEnd = line.find(',');
    if (guidEnd == std::string_view::npos || !goodGuid(line.substr(0, guidEnd))) {
        return false;
    }
    const std::size_t nameEnd = line.find(',', guidEnd + 1);
    if (nameEnd == std::string_view::npos || nameEnd == guidEnd + 1) {
        return false;
    }
    int fields = 0;
    std::size_t start = nameEnd + 1;
    // With <=, a trailing comma gives one last empty field at line.size(), where substr is still
    // valid; end + 1 then ends the loop.
    while (start <= line.size()) {
        std::size_t end = line.find(',', start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        const std::string_view field = line.substr(start, end - start);
        if (!field.empty()) {
            // "a:b0" has its colon at 1 and passes, as does "a:" with no value; ":b0" has it at 0
            // and fails.
            const std::size_t colon = field.find(':');
            if (colon == std::string_view::npos || colon == 0) {
                return false;
            }
            ++fields;
        }
        start = end + 1;
    }
    return fields > 0;
}

} // namespace

std::string checkControllerMappings(std::string_view text)
{
    int lineNumber = 0;
    int mappings = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Dropped before the blank test, or an empty line of a CRLF file would reach goodMapping
        // and be refused.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') {
            continue;
        }
        if (!goodMapping(line.substr(first))) {
            return "line " + std::to_string(lineNumber) + " is not a controller mapping (GUID,name,field:value,...)";
        }
        ++mappings;
    }
    if (mappings == 0) {
        return "no controller mappings in it";
    }
    return "";
}

std::string readControllerMappings(const std::string& path, std::string& text)
{
    text.clear();
    const std::string shown = printableBytes(path);
    // Opened without waiting, so a pipe or device named by mistake cannot hang the game.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return shown + ": " + std::strerror(errno);
    }
    struct stat info = {};
    std::string error;
    // Asks about the open descriptor, not the path, so the file examined is the one read even if
    // the path is replaced meanwhile.
    if (fstat(fd, &info) != 0) {
        error = shown + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = shown + ": not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) > maxMappingFileBytes) {
        error = shown + ": larger than " + std::to_string(maxMappingFileBytes) + " bytes";
    } else {
        // Read to the end, never past the limit, even if the file grows meanwhile.
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error = shown + ": " + std::strerror(errno);
                break;
            }
            if (n == 0) {
                break;
            }
            // Tested before appending, so text never outgrows the limit; exactly 4194304 bytes
            // still pass.
            if (text.size() + static_cast<std::size_t>(n) > maxMappingFileBytes) {
                error = shown + ": larger than " + std::to_string(maxMappingFileBytes) + " bytes";
                break;
            }
            text.append(chunk, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    if (error.empty()) {
        const std::string bad = checkControllerMappings(text);
        if (!bad.empty()) {
            error = shown + ": " + bad;
        }
    }
    // A failure at any stage, even after a full read, leaves the caller with empty text.
    if (!error.empty()) {
        text.clear();
    }
    return error;
}
