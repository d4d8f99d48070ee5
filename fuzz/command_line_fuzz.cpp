// Feeds arbitrary command lines (arguments separated by NUL bytes) to the shared parser
// and to the game's option reader. Any outcome but a crash, a sanitizer report or a
// broken result is fine.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "shell/game_options.h"

namespace {

constexpr OptionRow table[] = {
    {0, "flag", 'f', ArgumentKind::none, nullptr, ""},
    {1, "size", 's', ArgumentKind::required, "N", ""},
    {2, "host", 'p', ArgumentKind::optional, "PORT", ""},
};

std::FILE* sink()
{
    static std::FILE* devNull = std::fopen("/dev/null", "w");
    return devNull;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words(1, "prog");
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    CommandLine line;
    if (parseCommandLine(table, argc, argv.data(), line).empty()) {
        for (const GivenOption& o : line.options) {
            if (o.row->argument == ArgumentKind::none && o.hasValue) {
                std::abort(); // a switch never carries a value
            }
            long long n = 0;
            int w = 0;
            int h = 0;
            readInteger(o, 0, 1000, n);
            readSize(o, 1, 100, w, h);
            if (n < 0 || n > 1000 || w < 0 || w > 100 || h < 0 || h > 100) {
                std::abort();
            }
        }
    }
    GameOptions options;
    const int status = readGameOptions(argc, argv.data(), options, sink(), sink());
    if (status != -1 && status != 0 && status != usageStatus) {
        std::abort();
    }
    return 0;
}
