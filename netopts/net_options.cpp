/*
 * Turns parsed command-line options into one NetPlayOptions, matching each by its long name and
 * reporting problems as text, with "" for success. Fields are stored before the error is returned,
 * so a caller that gets a message must not use them.
 */
#include "netopts/net_options.h"

#include <string_view>

#include "rollback/rollback.h"

std::string readNetOption(const GivenOption& given, NetPlayOptions& options)
{
    const std::string_view name = given.row->name;
    long long value = 0;
    if (name == "host") {
        // Whichever of the two comes second meets the other's role, so either order is refused.
        if (options.role == NetRole::guest) return "--host and --join exclude each other";
        options.role = NetRole::host;
        options.port = netDefaultPort;
        if (!given.hasValue) return "";
        std::string error = readInteger(given, 0, 65535, value);
        options.port = static_cast<uint16_t>(value);
        return error;
    }
    if (name == "join") {
        if (options.role == NetRole::host) return "--host and --join exclude each other";
        options.role = NetRole::guest;
        std::string error = parseJoinAddress(given.value, options.join);
        return error.empty() ? error : optionLabel(given) + ": " + error;
    }
    if (name == "delay") {
        std::string error = readInteger(given, 0, netMaxDelay, value);
        options.delay = static_cast<uint8_t>(value);
        options.delayGiven = true;
        return error;
    }
    if (name == "rollback") {
        options.mode = NetMode::rollback;
        options.rollbackFrames = rollbackDefaultFrames;
        // Either order keeps an explicit delay: "--delay 5 --rollback" skips this line, and
        // "--rollback --delay 5" overwrites it.
        if (!options.delayGiven) options.delay = rollbackDefaultDelay;
        if (!given.hasValue) return "";
        std::string error = readInteger(given, rollbackMinFrames, rollbackMaxFrames, value);
        options.rollbackFrames = static_cast<uint8_t>(value);
        return error;
    }
    if (name == "bind") {
        options.bindAddress = given.value;
        options.bindGiven = true;
        // An empty bindAddress stands for every address, so accepting one would silently listen
        // everywhere.
        return given.value.empty() ? "--bind needs an address" : "";
    }
    return "unknown network option " + optionLabel(given);
}

std::string checkNetOptions(const NetPlayOptions& options)
{
    // Checked only after all options are read, since --delay may come before --host.
    if (options.delayGiven && options.role == NetRole::none) return "--delay needs --host or --join";
    if (options.bindGiven && options.role != NetRole::host) return "--bind needs --host";
    if (options.mode == NetMode::rollback && options.role == NetRole::none) return "--rollback needs --host or --join";
    return "";
}
