#pragma once
// Files the programs write (pictures, the frame log, GIFs, recordings): what an existing
// path may be replaced with, and writing under a temporary name beside the final one, so
// that a write cut short (a full disk) never leaves a partial file under the final name.
// Paths are judged as lstat sees them: a symbolic link is itself the thing at the path.

#include <cstdio>
#include <string>

// What may already stand at an output's path.
enum class OutputReplace {
    nothing,     // the path must be free: anything there, a dangling link too, is refused
    regularFile, // a regular file is replaced (--force); any other kind is refused
    orWriteInto, // a regular file is replaced; a device, pipe or link is written into as it is; a folder is refused
};

// The rule of an output that --force lets replace: nothing without it, a regular file with it.
OutputReplace forcedOutputRule(bool force);

// "" when an output may be written at path under the rule, else what stands in the way,
// without the path: "already exists (--force replaces it)", "is not a regular file (--force
// replaces only regular files)" or "is a folder". A path that cannot be looked at is no
// obstacle here: making the file reports it.
std::string outputPathProblem(const std::string& path, OutputReplace rule);

// An output being written; fields are the functions' own.
struct OutputFile {
    std::FILE* file = nullptr;                 // where the bytes go while open
    std::string path;                          // the final name
    std::string tempPath;                      // the temporary name beside it; "" when written into path itself
    OutputReplace rule = OutputReplace::nothing; // checked again just before the rename
};

// Opens an output at path: a temporary file beside it (mode 0666 less the umask), or, when
// the rule writes into what is there, that thing itself. False with a one-line message
// naming the path ("cannot write PATH: ...", or PATH and its outputPathProblem).
bool openOutput(OutputFile& out, const std::string& path, OutputReplace rule, std::string& error);
// Flushes, syncs and closes the output, then gives a temporary file its final name, the
// rule checked once more first. False with a one-line message when a write, the flush or
// the rename failed (a stream error set earlier counts too); no temporary file is left.
bool commitOutput(OutputFile& out, std::string& error);
// Closes the output and removes its temporary file; the final name is left untouched.
void abandonOutput(OutputFile& out);
