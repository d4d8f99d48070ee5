#pragma once
// Running roboduel-headless as a user does, from a test, with a scratch folder per test.

#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under /tmp, removed with everything in it at the end of the test.
struct ScratchFolder {
    std::filesystem::path path; // the folder
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Writes a file in the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& text) const;
    // The names in the folder, sorted.
    std::vector<std::string> names() const;
};

// What one run of the tool gave.
struct ToolResult {
    int status;      // exit status, -1 when it did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// The tool beside the running test program.
std::filesystem::path headlessToolPath();
// A path in single quotes for the shell.
std::string shellQuoted(const std::filesystem::path& path);
// Runs `prefix 'tool' arguments` through the shell, its output kept outside the folder's
// listing; prefix may set limits (e.g. "ulimit -f 20;").
ToolResult runHeadlessTool(const ScratchFolder& scratch, const std::string& arguments, const std::string& prefix = "");
// Runs another program beside the running test program the same way.
ToolResult runProgramBeside(const ScratchFolder& scratch, const std::string& program, const std::string& arguments,
                            const std::string& prefix = "");
// A whole file's bytes.
std::string fileBytes(const std::filesystem::path& path);
