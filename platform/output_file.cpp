#include "platform/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// "cannot write PATH: reason" for the errno of a failed call (0: a write failed earlier).
std::string cannotWrite(const std::string& path, int error)
{
    return "cannot write " + path + ": " + (error != 0 ? std::strerror(error) : "a write failed");
}

// True when a finished temporary file may take the final name now: the path is free, or
// holds a regular file that the rule lets replace. Checked again at the end because the
// path may have changed while the file was written.
bool mayRename(const std::string& path, OutputReplace rule)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return true;
    }
    return rule != OutputReplace::nothing && S_ISREG(info.st_mode);
}

} // namespace

OutputReplace forcedOutputRule(bool force)
{
    return force ? OutputReplace::regularFile : OutputReplace::nothing;
}

std::string outputPathProblem(const std::string& path, OutputReplace rule)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return {};
    }
    switch (rule) {
    case OutputReplace::nothing:
        return "already exists (--force replaces it)";
    case OutputReplace::regularFile:
        if (!S_ISREG(info.st_mode)) {
            return "is not a regular file (--force replaces only regular files)";
        }
        return {};
    case OutputReplace::orWriteInto:
        if (S_ISDIR(info.st_mode)) {
            return "is a folder";
        }
        return {};
    }
    return {};
}

bool openOutput(OutputFile& out, const std::string& path, OutputReplace rule, std::string& error)
{
    abandonOutput(out);
    out = OutputFile{};
    out.path = path;
    out.rule = rule;
    const std::string problem = outputPathProblem(path, rule);
    if (!problem.empty()) {
        error = path + " " + problem;
        return false;
    }
    struct stat info {};
    if (rule == OutputReplace::orWriteInto && lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // A device, a pipe or a link is written into as a shell's redirection would: it
        // cannot be replaced by a file, and /dev/stdout or /dev/null must stay what they are.
        out.file = std::fopen(path.c_str(), "wb");
        if (out.file == nullptr) {
            error = cannotWrite(path, errno);
            return false;
        }
        return true;
    }
    // The temporary file sits beside the final one so that the rename stays on one file system.
    std::string pattern = path + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = cannotWrite(path, errno);
        return false;
    }
    out.tempPath = pattern;
    // mkstemp makes the file 0600; give it the mode a newly created file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    out.file = fdopen(fd, "wb");
    if (out.file == nullptr) {
        error = cannotWrite(path, errno);
        close(fd);
        unlink(out.tempPath.c_str());
        out.tempPath.clear();
        return false;
    }
    return true;
}

bool commitOutput(OutputFile& out, std::string& error)
{
    if (out.file == nullptr) {
        error = cannotWrite(out.path, EBADF);
        abandonOutput(out);
        return false;
    }
    int failure = 0;
    bool ok = std::ferror(out.file) == 0;
    if (std::fflush(out.file) != 0) {
        failure = errno;
        ok = false;
    }
    // Everything must be on disk before the file takes its final name.
    if (ok && !out.tempPath.empty() && fsync(fileno(out.file)) != 0) {
        failure = errno;
        ok = false;
    }
    const bool closed = std::fclose(out.file) == 0;
    out.file = nullptr;
    if (!closed && ok) {
        failure = errno;
        ok = false;
    }
    if (ok && !out.tempPath.empty()) {
        if (!mayRename(out.path, out.rule)) {
            const std::string problem = outputPathProblem(out.path, out.rule);
            error = out.path + " " + (problem.empty() ? std::string("is not a regular file any more") : problem);
            abandonOutput(out);
            return false;
        }
        if (std::rename(out.tempPath.c_str(), out.path.c_str()) != 0) {
            failure = errno;
            ok = false;
        } else {
            out.tempPath.clear();
        }
    }
    if (!ok) {
        error = cannotWrite(out.path, failure);
        abandonOutput(out);
        return false;
    }
    return true;
}

void abandonOutput(OutputFile& out)
{
    if (out.file != nullptr) {
        std::fclose(out.file);
        out.file = nullptr;
    }
    if (!out.tempPath.empty()) {
        unlink(out.tempPath.c_str());
        out.tempPath.clear();
    }
}
