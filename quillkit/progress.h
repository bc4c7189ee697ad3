// The progress line of a long run on a terminal: files done of the total, the speed,
// the file at hand and the time left, on standard error, redrawn at most ten times a
// second and erased at the end. Nothing is drawn when standard error is no terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quillkit_cli {

class ProgressLine {
public:
    // shown: false keeps it silent whatever standard error is (--quiet).
    ProgressLine(std::size_t totalFiles, std::uint64_t totalBytes, bool shown);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Done(std::uint64_t bytes, const std::string& current);
    // Erases the line (before the summary and the failures are written).
    void Erase();

    bool Active() const { return active_; }

private:
    void Draw();

    std::size_t totalFiles_;
    std::uint64_t totalBytes_;
    bool active_;
    bool drawn_ = false;
    std::size_t doneFiles_ = 0;
    std::uint64_t doneBytes_ = 0;
    std::string current_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace quillkit_cli
