#pragma once
// The command-line parser every program shares. A program declares a table of the options
// it takes and gets back the options given, in order, and the other arguments. GNU
// conventions: --name, --name=VALUE, --name VALUE, -x, -xVALUE, -x VALUE, bundled -xy,
// "--" ends the options, a lone "-" is an ordinary argument.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Exit status for an unknown option, a bad value or a missing argument.
constexpr int usageStatus = 2;

// Whether an option takes an argument.
enum class ArgumentKind {
    none,     // --name only; --name=VALUE is an error
    required, // --name=VALUE or --name VALUE (the next argument, whatever it is)
    optional, // --name=VALUE, or the next argument when it does not begin with '-'
};

// One option a program takes: a row of its option table.
struct OptionRow {
    int id;                 // the program's own number for the option
    const char* name;       // long name, without the leading "--"
    char shortName;         // one-letter name, or 0 for none
    ArgumentKind argument;  // whether it takes an argument
    const char* metavar;    // the argument's name in messages and help (e.g. "WIDTHxHEIGHT")
    const char* help;       // one line for the help text
};

// One option as it was given.
struct GivenOption {
    const OptionRow* row; // its row of the table
    bool hasValue;          // an argument was given (always true for required ones)
    std::string value;      // the argument, "" when none
};

// Joins option tables into one, in order, so that programs can share a block of rows.
template <std::size_t... sizes>
constexpr std::array<OptionRow, (sizes + ...)> joinOptionTables(const std::array<OptionRow, sizes>&... tables)
{
    std::array<OptionRow, (sizes + ...)> joined{};
    std::size_t next = 0;
    ((std::copy(tables.begin(), tables.end(), joined.begin() + next), next += sizes), ...);
    return joined;
}

// What a command line holds once parsed.
struct CommandLine {
    std::vector<GivenOption> options;     // the options, in the order given
    std::vector<std::string> positionals; // every other argument, in order
};

// Parses argv[1] .. argv[argc - 1] against the table into `line`. Returns "" when the
// line is good, else a one-line message (without the program name).
std::string parseCommandLine(std::span<const OptionRow> table, int argc, const char* const* argv,
                             CommandLine& line);

// The option's name as the user sees it in messages: "--name".
std::string optionLabel(const GivenOption& option);
// Reads the option's value as a whole decimal number in min..max; "" or a one-line message.
std::string readInteger(const GivenOption& option, long long min, long long max, long long& value);
// Reads WIDTHxHEIGHT, each side a whole number in minSide..maxSide; "" or a one-line message.
std::string readSize(const GivenOption& option, int minSide, int maxSide, int& width, int& height);
// Reads one of the words (exactly, case-sensitive) and gives its index; "" or a one-line message.
std::string readChoice(const GivenOption& option, std::span<const char* const> words, int& index);

// Prints "PROGRAM: message" and "Try 'PROGRAM --help' for more information." and
// returns usageStatus.
int reportUsageError(std::FILE* to, std::string_view program, std::string_view message);
// Prints the table as the options part of a help text, one aligned line per option.
void printOptionTable(std::FILE* to, std::span<const OptionRow> table);
// The version of the build, from the project's version.
const char* programVersion();
// Prints "PROGRAM VERSION" and a newline.
void printVersion(std::FILE* to, std::string_view program);
