/*
 * Runs a program from the test's own build folder through the shell and collects its exit status
 * and output. Each ScratchFolder serves as the working directory of its runs, while the output
 * files sit beside it under the same name plus .out or .err. A later run with the same folder
 * overwrites them, so results are read into the ToolResult at once.
 */
#include "tests/support/tool_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    char name[] = "/tmp/roboduel-test-XXXXXX";
    path = mkdtemp(name);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
    // These two lie outside the folder, so remove_all does not reach them.
    fs::remove(path.string() + ".out", ignored);
    fs::remove(path.string() + ".err", ignored);
}

fs::path ScratchFolder::write(const std::string& name, const std::string& text) const
{
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // path is returned.
    std::ofstream(path / name, std::ios::binary) << text;
    return path / name;
}

std::vector<std::string> ScratchFolder::names() const
{
    std::vector<std::string> list;
    for (const auto& entry : fs::directory_iterator(path)) {
        list.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(list.begin(), list.end());
    return list;
}

fs::path headlessToolPath()
{
    // The link leads to the running test program, so the result does not depend on the current
    // directory.
    return fs::canonical("/proc/self/exe").parent_path() / "roboduel-headless";
}

std::string shellQuoted(const fs::path& path)
{
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ToolResult runHeadlessTool(const ScratchFolder& scratch, const std::string& arguments, const std::string& prefix)
{
    return runProgramBeside(scratch, "roboduel-headless", arguments, prefix);
}

ToolResult runProgramBeside(const ScratchFolder& scratch, const std::string& program, const std::string& arguments,
                            const std::string& prefix)
{
    const fs::path out = scratch.path.string() + ".out";
    const fs::path err = scratch.path.string() + ".err";
    // Changing folder first makes relative names in arguments refer to the scratch folder.
    // arguments stays unquoted so that the shell splits it into words.
    std::string command = "cd " + shellQuoted(scratch.path) + " && " + prefix + " " + shellQuoted(headlessToolPath().parent_path() / program);
    command += " " + arguments + " >" + shellQuoted(out) + " 2>" + shellQuoted(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    ToolResult result{-1, fileBytes(out), fileBytes(err)};
    // system returns a wait status, not the exit code, so the code has to be taken out of it; -1
    // means no shell could be started.
    if (raw != -1 && WIFEXITED(raw)) {
        result.status = WEXITSTATUS(raw);
    }
    return result;
}
