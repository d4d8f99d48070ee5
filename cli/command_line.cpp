/*
 * Turns argv into options and positionals, then turns option values into numbers, sizes or
 * choices. parseCommandLine walks argv with one index that parseLong and parseShort share by
 * reference, so an option that takes the next word also moves the walk past it. Errors travel as
 * strings: empty means success, and the first message ends the parse. Each GivenOption points at
 * its row in the caller's table, so the table must outlive the CommandLine. The read functions run
 * later on those options and leave their outputs untouched when they fail.
 */
#include "cli/command_line.h"

#include <charconv>

// ROBODUEL_VERSION, made by the build from the checkout (see cmake/RoboDuelVersion.cmake).
#include "roboduel_version.h"

namespace {

// Column where the help texts of the option table start.
constexpr std::size_t helpColumn = 30;

// Only the whole name matches, not an abbreviation, and the first of two equal rows wins. Rows
// without a long name are skipped before the comparison, which must not see a null pointer.
const OptionRow* findLong(std::span<const OptionRow> table, std::string_view name)
{
    for (const OptionRow& row : table) {
        if (row.name != nullptr && name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

const OptionRow* findShort(std::span<const OptionRow> table, char name)
{
    for (const OptionRow& row : table) {
        if (row.shortName != 0 && row.shortName == name) {
            return &row;
        }
    }
    return nullptr;
}

std::string metavarOf(const OptionRow& row)
{
    return row.metavar != nullptr ? row.metavar : "VALUE";
}

// Parses one "--name[=value]" argument at argv[i]; may take argv[i + 1] as its value.
std::string parseLong(std::span<const OptionRow> table, int argc, const char* const* argv, int& i,
                      CommandLine& line)
{
    std::string_view arg = argv[i];
    arg.remove_prefix(2);
    const std::size_t equals = arg.find('=');
    // Without '=' the position is npos, and substr then gives the whole argument as the name.
    const std::string_view name = arg.substr(0, equals);
    const OptionRow* row = findLong(table, name);
    if (row == nullptr) {
        return "unknown option '--" + std::string(name) + "'";
    }
    GivenOption given{row, false, {}};
    if (equals != std::string_view::npos) {
        if (row->argument == ArgumentKind::none) {
            return "option '--" + std::string(name) + "' takes no value";
        }
        given.hasValue = true;
        // Only the first '=' splits: "--size=a=b" gives "a=b", and "--size=" counts as a given,
        // empty value.
        given.value = std::string(arg.substr(equals + 1));
    } else if (row->argument == ArgumentKind::required) {
        if (i + 1 >= argc) {
            return "option '--" + std::string(name) + "' needs a value (" + metavarOf(*row) + ")";
        }
        given.hasValue = true;
        // A required value is taken even when it looks like an option, so "--size -5" gives "-5".
        given.value = argv[++i];
    } else if (row->argument == ArgumentKind::optional && i + 1 < argc && argv[i + 1][0] != '-') {
        // A lone "-" is left for the main loop, but an empty next word is taken as the value.
        given.hasValue = true;
        given.value = argv[++i];
    }
    line.options.push_back(std::move(given));
    return {};
}

// Parses one "-xyz" argument at argv[i]; may take argv[i + 1] as the last option's value.
std::string parseShort(std::span<const OptionRow> table, int argc, const char* const* argv, int& i,
                       CommandLine& line)
{
    const std::string_view arg = argv[i];
    // Walks the bundled letters. With f taking no value and s needing one, "-fs10" stores f, then
    // s with "10".
    for (std::size_t k = 1; k < arg.size(); ++k) {
        const OptionRow* row = findShort(table, arg[k]);
        if (row == nullptr) {
            return "unknown option '-" + std::string(1, arg[k]) + "'";
        }
        GivenOption given{row, false, {}};
        const std::string_view rest = arg.substr(k + 1);
        if (row->argument != ArgumentKind::none) {
            // The rest of the word is the value as it stands, so "-s=10" gives "=10".
            if (!rest.empty()) {
                given.hasValue = true;
                given.value = std::string(rest);
            } else if (row->argument == ArgumentKind::required) {
                if (i + 1 >= argc) {
                    return "option '-" + std::string(1, arg[k]) + "' needs a value (" + metavarOf(*row) + ")";
                }
                given.hasValue = true;
                given.value = argv[++i];
            } else if (i + 1 < argc && argv[i + 1][0] != '-') {
                given.hasValue = true;
                given.value = argv[++i];
            }
            line.options.push_back(std::move(given));
            // An option that may take a value ends the bundle, since any letters after it have
            // become its value.
            return {};
        }
        line.options.push_back(std::move(given));
    }
    return {};
}

// A whole decimal number with no sign, blanks or other characters, in min..max.
bool wholeNumber(std::string_view text, long long min, long long max, long long& value)
{
    // from_chars would accept a leading minus, so the first character must be a digit; negative
    // numbers fail even when min is below zero.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that is not a digit, so "12x" is caught by the end
    // check; a number too large for long long is caught by the error code.
    if (error != std::errc{} || end != text.data() + text.size() || v < min || v > max) {
        return false;
    }
    value = v;
    return true;
}

} // namespace

std::string parseCommandLine(std::span<const OptionRow> table, int argc, const char* const* argv,
                             CommandLine& line)
{
    // Drops the results of an earlier parse. After an error, line still holds what was read before
    // the bad argument.
    line = CommandLine{};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string error;
        // The length test also guards arg[1] below. Testing optionsEnded first makes a second "--"
        // a positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.positionals.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg[1] == '-') {
            error = parseLong(table, argc, argv, i, line);
        } else {
            error = parseShort(table, argc, argv, i, line);
        }
        if (!error.empty()) {
            return error;
        }
    }
    return {};
}

std::string optionLabel(const GivenOption& option)
{
    // An option given by its letter is also reported by its long name, so its row must have one.
    return std::string("--") + option.row->name;
}

std::string readInteger(const GivenOption& option, long long min, long long max, long long& value)
{
    if (wholeNumber(option.value, min, max, value)) {
        return {};
    }
    return optionLabel(option) + " needs a whole number from " + std::to_string(min) + " to " +
           std::to_string(max) + ", got '" + option.value + "'";
}

std::string readSize(const GivenOption& option, int minSide, int maxSide, int& width, int& height)
{
    const std::string_view text = option.value;
    const std::size_t x = text.find('x');
    long long w = 0;
    long long h = 0;
    // Splits at the first 'x': "640x350" gives 640 and 350, while "640x350x2" fails because
    // "350x2" is no whole number. Both sides are checked before either output is written.
    if (x != std::string_view::npos && wholeNumber(text.substr(0, x), minSide, maxSide, w) &&
        wholeNumber(text.substr(x + 1), minSide, maxSide, h)) {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return {};
    }
    return optionLabel(option) + " needs WIDTHxHEIGHT, each from " + std::to_string(minSide) + " to " +
           std::to_string(maxSide) + ", got '" + option.value + "'";
}

std::string readChoice(const GivenOption& option, std::span<const char* const> words, int& index)
{
    std::string list;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (option.value == words[k]) {
            index = static_cast<int>(k);
            return {};
        }
        // The list grows while the words are compared, so it is complete once none has matched;
        // three words read "'a', 'b' or 'c'".
        list += k == 0 ? "" : (k + 1 == words.size() ? " or " : ", ");
        list += "'";
        list += words[k];
        list += "'";
    }
    return optionLabel(option) + " needs " + list + ", got '" + option.value + "'";
}

int reportUsageError(std::FILE* to, std::string_view program, std::string_view message)
{
    // A string_view need not end in NUL, so the length is passed to printf as an int precision.
    const int p = static_cast<int>(program.size());
    std::fprintf(to, "%.*s: %.*s\n", p, program.data(), static_cast<int>(message.size()), message.data());
    std::fprintf(to, "Try '%.*s --help' for more information.\n", p, program.data());
    std::fflush(to);
    return usageStatus;
}

void printOptionTable(std::FILE* to, std::span<const OptionRow> table)
{
    for (const OptionRow& row : table) {
        std::string left = "  ";
        // Four blanks stand in for "-x, " so that the long names line up.
        left += row.shortName != 0 ? std::string("-") + row.shortName + ", " : "    ";
        left += "--";
        left += row.name;
        if (row.argument == ArgumentKind::required) {
            left += ' ';
            left += metavarOf(row);
        } else if (row.argument == ArgumentKind::optional) {
            left += " [";
            left += metavarOf(row);
            left += ']';
        }
        // Pads to helpColumn with at least two blanks: "  -s, --size N" is 14 characters and gets
        // 16, while a left part over 28 gets two and pushes its help text to the right.
        left.append(left.size() + 2 <= helpColumn ? helpColumn - left.size() : 2, ' ');
        std::fprintf(to, "%s%s\n", left.c_str(), row.help != nullptr ? row.help : "");
    }
}

const char* programVersion()
{
    return ROBODUEL_VERSION;
}

void printVersion(std::FILE* to, std::string_view program)
{
    std::fprintf(to, "%.*s %s\n", static_cast<int>(program.size()), program.data(), programVersion());
}
