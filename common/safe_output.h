// The safe output writer: a new output is written into a temporary file beside its
// target and renamed over the target only when the run succeeds, so a failure part way
// never damages the file a user already had. Terminals and pipes are written directly.
// Where the file system allows it (Linux), the temporary has no name until it is
// whole; elsewhere it is a hidden named file that an error or an ending signal removes.
// A run killed outright can still leave a hidden temporary: a named one while it was
// written, or, in the moment between giving the whole unnamed file its hidden name and
// renaming it over the target, a complete copy beside the intact target. Each is named
// "." + target name + "." + the writer's process id + "-" + a suffix, and the next
// output to that target removes those whose process no longer exists. The file is flushed
// to disk before it takes the target's place (the directory is not flushed after).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/binary_file.h"
#include "common/tool_frame.h"

namespace quillkit {

class SafeOutput : public OutputSink {
public:
    SafeOutput() = default;
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;
    ~SafeOutput() override;

    // Prepares the output named by the user. False when it cannot be created: the
    // directory is missing or not writable, the target is a directory, or the user may
    // not write the existing target. A symbolic link is followed to the file it names.
    // After a failure errno tells why, for the reason line under the tool's message.
    bool Create(const std::string& name);
    // The same for a name taken exactly as given, not looked up without regard to letter
    // case: for programs that write many new files into one folder (each lookup of a name
    // not there yet would read the whole folder).
    bool CreateExact(const std::string& name);
    void Write(const void* data, std::size_t count) override;
    // Puts the written output in place of the target and closes it.
    void Commit();
    // As Commit, but never replaces an existing entry: false when the target's name is
    // taken (the output is then still open, and dropped by Discard).
    bool CommitWithoutReplacing();
    // Gives the new file the mode, owner and group of another file (a file renamed by
    // being rewritten under a new name).
    void KeepAttributesOf(const struct stat& original);
    // Drops the temporary file; the target stays as it was.
    void Discard();
    // True when the output goes to the very file or pipe that standard output writes.
    bool SharesStandardOutput() const;

    bool IsOpen() const { return file_.IsOpen(); }
    bool IsDirect() const { return direct_; }

private:
    bool CreateAt(const std::string& name, bool lookUp);
    bool PutInPlace(bool replace);

    BinaryFile file_;
    bool direct_ = false;
    std::string target_;
    std::string temporary_;
    bool replacing_ = false;   // the target existed when the output was made
    int pendingSlot_ = -1;   // where a signal finds the temporary to remove
};

// Whether new outputs start as unnamed files where the file system allows it (the
// default). Tests turn it off to exercise the named temporary that other file systems get.
void SetUnnamedOutputs(bool allowed);

// Creates an output through the safe writer; false when the output cannot be created.
inline bool CreateFile(const std::string& name, SafeOutput& output) { return output.Create(name); }

}  // namespace quillkit

namespace quillkit {

// Durability of a run that writes many outputs. By default each output is flushed to
// disk before it takes its target's place, and its directory after. A run may defer
// that: outputs are then put in place unflushed and the run flushes the file systems
// they live on once at its end (SyncDeferredOutputs). A program killed part way still
// leaves every output whole or absent (the rename is what makes a file appear); only a
// crash of the system before the final flush can lose outputs of the run.
void SetDeferredSync(bool deferred);
bool DeferredSync();
// Flushes the file system holding each directory once (syncfs); false, with errno set,
// when one of them fails.
bool SyncFileSystems(const std::vector<std::string>& directories);

}  // namespace quillkit
