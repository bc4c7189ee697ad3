/*
 * Counts finished files and bytes and shows them on one terminal line that is rewritten in place.
 * Done adds to the counts on each call but draws only when the redraw interval has passed; drawn_
 * tells Erase, which the destructor also runs, whether there is a line to clear. No lock guards
 * the counts, so calls on one object must not overlap.
 */
#include "quillkit/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace quillkit_cli {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::size_t TerminalWidth() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
    return 80;
}

std::string Clock(double seconds) {
    long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

void WriteAll(const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

// lastDraw_ starts one interval before start_, so the first finished file can be drawn at once.
// start_ must stay declared before lastDraw_, which is computed from it.
ProgressLine::ProgressLine(std::size_t totalFiles, std::uint64_t totalBytes, bool shown)
    : totalFiles_(totalFiles),
      totalBytes_(totalBytes),
      active_(shown && ::isatty(STDERR_FILENO)),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_ - kRedrawEvery) {}

ProgressLine::~ProgressLine() { Erase(); }

void ProgressLine::Done(std::uint64_t bytes, const std::string& current) {
    ++doneFiles_;
    doneBytes_ += bytes;
    if (!active_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < kRedrawEvery) return;
    lastDraw_ = now;
    current_ = current;
    Draw();
}

void ProgressLine::Draw() {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double megabytes = static_cast<double>(doneBytes_) / 1e6;
    double rate = seconds > 0 ? megabytes / seconds : 0;
    std::string left = "--:--";
    // The pace so far is carried on: 10 MB of 40 MB done in 30 s leaves 30 * 30 / 10 = 90 s, shown
    // as 1:30.
    if (doneBytes_ > 0 && totalBytes_ >= doneBytes_)
        left = Clock(seconds * static_cast<double>(totalBytes_ - doneBytes_) / static_cast<double>(doneBytes_));
    char head[128];
    std::snprintf(head, sizeof head, "%zu/%zu files  %.1f MB/s  %s left  ", doneFiles_, totalFiles_, rate,
                  left.c_str());
    std::string line = head;
    // One column stays free, so that a full line does not wrap and put its start out of the
    // carriage return's reach.
    std::size_t width = TerminalWidth() - 1;
    if (line.size() + 3 < width) {
        // Here room is at least 4. With room 20 and a name of 30 bytes, the cut starts at 13 and
        // keeps 17, which the dots fill up to 20.
        std::size_t room = width - line.size();
        // The end of a long name tells most: its folder's start is cut.
        line += current_.size() <= room ? current_ : "..." + current_.substr(current_.size() - room + 3);
    }
    if (line.size() > width) line.resize(width);
    WriteAll("\r" + line + "\x1b[K");
    drawn_ = true;
}

void ProgressLine::Erase() {
    if (!drawn_) return;
    WriteAll("\r\x1b[K");
    drawn_ = false;
}

}  // namespace quillkit_cli
