// Temporary directories and files for tests, and a runner for the real programs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quillkit::testing {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const;
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Names in the directory, sorted (hidden ones too: leftover temporaries show up).
    std::vector<std::string> List() const;
    // Lets an unprivileged user work in the directory.
    void OpenToAll() const;

private:
    std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

struct ProgramResult {
    int status = -1;   // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string workingDirectory;              // empty: the current directory
    std::string input;                         // standard input
    bool unprivileged = false;                 // as user and group 65534 when run as root
    std::map<std::string, std::string> env;    // added to (or replacing) the environment
};

// The path of a built program (build/bin/NAME).
std::string ProgramFile(const std::string& name);

// Runs a program with arguments and collects its exit status and both streams. With
// options.unprivileged under root the program runs from ReachableProgram's copy when the
// unprivileged user cannot reach the original.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options = {});

bool RunningAsRoot();

// The user and group that permission tests run as when the tests run as root.
inline constexpr unsigned kUnprivilegedId = 65534;

// In a child process: gives up root for kUnprivilegedId (nothing happens for other
// users). False when the system refuses.
bool DropToUnprivilegedUser();

// Whether the unprivileged user may open the path with the access mode (R_OK, X_OK ...).
bool UnprivilegedCanAccess(const std::string& path, int mode);

// A path from which the unprivileged user can run the program. A checkout inside a
// directory that user cannot enter (a clone in /root or in a mktemp -d directory) leaves
// the built programs out of reach: the program is then copied once per test process
// into a directory that user can reach, with the files beside it that it reads (its
// configuration files, whose absolute file names are copied along and rewritten to the
// copies, and other data files); executables beside it are not copied. When no such
// directory can be made, the current test is skipped with the reason. The program
// itself when not root or when the original is reachable.
std::string ReachableProgram(const std::string& program);

// The banner a tool writes first: its version line, the notice and the maker's address.
std::string ToolBanner(const std::string& versionLine);

}  // namespace quillkit::testing
