// Clone: writes the settings record as it stands in memory over its image in the shell's
// own program file, so that the next start begins with these values. A running program
// file cannot be opened for writing, so the cloner writes a patched copy beside it and
// renames the copy over the program file, keeping its mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace shell {

// A program file shorter than this is taken to be packed by an executable compressor,
// whose file holds no plain image of the record. The shell's own file, even stripped of
// its symbols, is larger.
inline constexpr std::uint64_t kCloneSizeThreshold = 100000;

class SettingsCloner {
public:
    // Date modes on closing: give the file back its date and time, keep its time of day
    // with today's date, or leave what the write sets.
    enum DateMode { kKeepDate = 0, kTodayKeepTime = 1, kWriteDate = 2 };

    // Opens the file and prepares the copy that Close puts in its place; nothing when
    // the file cannot be read, the user may not replace it, or the copy cannot be made
    // (nothing is then left open or behind).
    static std::unique_ptr<SettingsCloner> Open(const std::string& name, DateMode dateMode,
                                                std::size_t bufferSize);
    ~SettingsCloner();
    SettingsCloner(const SettingsCloner&) = delete;
    SettingsCloner& operator=(const SettingsCloner&) = delete;

    // Searches backwards for the last occurrence of the pattern lying wholly before the
    // last skip bytes of the file, block by block from the end; blocks overlap so that a
    // match across two blocks is found.
    bool FindLast(const std::uint8_t* pattern, std::size_t length, std::uint64_t skip);
    // The match position, or 0 after an error.
    std::uint64_t Position() const { return error_ == 0 ? position_ : 0; }
    void Write(std::uint64_t position, const void* bytes, std::size_t count);
    // The error code (0 none, an I/O error + 10000, 8 no buffer), cleared.
    int TakeError();
    // Applies the date mode and, when something was written without error, puts the
    // patched copy in place of the file. A failure sets the error code.
    void Close();

private:
    SettingsCloner() = default;
    void Fail(int errorNumber) {
        if (error_ == 0) error_ = 10000 + errorNumber;
    }
    void Discard();

    std::string name_;
    std::string copyName_;
    int file_ = -1;
    int copy_ = -1;
    DateMode dateMode_ = kWriteDate;
    timespec times_[2]{};   // access and modification time when opened
    std::vector<std::uint8_t> buffer_;
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
    int error_ = 0;
    bool written_ = false;
};

// The whole Clone of the menu item: the size test, the search and the write. Returns the
// text for the message box: "Program Cloned" or a reason it could not clone.
std::string CloneSettings(const std::string& programFile, const std::uint8_t* record, std::size_t recordSize);

}  // namespace shell
