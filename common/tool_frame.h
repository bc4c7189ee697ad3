// The frame every command-line tool runs in: the console, the banner, fatal errors,
// the run-time error report, the string helpers and the buffered block writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quillkit {

// A fatal message unwinds to the tool frame, which writes it on the console and ends
// the program with status 1. Destructors on the way remove temporary outputs. When the
// message comes of a failed system call, reason holds its errno and the frame writes
// the system's text for it on a line of its own below the message.
struct FatalStop {
    std::string message;
    int reason = 0;
};

// An input/output failure that a tool does not turn into a message of its own.
// The frame reports "Runtime error N" with the system's text and exits with N.
struct RuntimeStop {
    int code;
};

[[noreturn]] void FatalError(const std::string& message);
// The same for a failure of the system: reason is the errno of the failed call (0 adds
// no line), for instance FatalError("Unable to create " + name, errno).
[[noreturn]] void FatalError(const std::string& message, int reason);
// The line that tells the system's reason: two blanks and its text in parentheses,
// "  (Permission denied)"; empty for 0. Tools that report a failure without ending
// (a job of a list) write it under their report.
std::string ReasonLine(int reason);
// The line that names a place in a text input: "  at line 12".
std::string LineNote(std::size_t line);
// A message about a place in a text input, followed by the line that names it.
std::string AtLine(const std::string& message, std::size_t line);
[[noreturn]] void RuntimeError(int errorNumber);
// RuntimeError with the current errno (EIO when errno holds nothing).
[[noreturn]] void RuntimeErrorFromErrno();

// The console is standard error; tests may point it and standard output elsewhere.
std::ostream& Console();
std::ostream& StdOut();
void SetConsole(std::ostream* stream);   // nullptr restores standard error
void SetStdOut(std::ostream* stream);    // nullptr restores standard output
// For the calling thread only, while the object lives: Console() and StdOut() write to
// the given streams instead (a worker converting many files collects each file's
// warnings and messages on its own). Threads without one see the streams set above.
class ThreadStreams {
public:
    ThreadStreams(std::ostream* console, std::ostream* out);
    ~ThreadStreams();
    ThreadStreams(const ThreadStreams&) = delete;
    ThreadStreams& operator=(const ThreadStreams&) = delete;

private:
    std::ostream* savedConsole_;
    std::ostream* savedOut_;
};

// Redirects Console() and StdOut() into strings for the lifetime of the object.
class StreamCapture {
public:
    StreamCapture();
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    std::string Console() const;
    std::string StdOut() const;

private:
    struct Impl;
    Impl* impl_;
};

// Writes the version line, the notice with the years, the maker's three address lines
// and an empty line. The console is the default channel; Quellim passes standard output.
void ShowBanner(const std::string& versionLine, const std::string& years);
void ShowBanner(std::ostream& out, const std::string& versionLine, const std::string& years);

// The parameters of the command line, without the program name.
using Args = std::vector<std::string>;

// Runs a tool: catches FatalStop and RuntimeStop, writes their reports and returns the
// exit status; checks that standard output was written without error.
int RunToolFrame(int argc, char** argv, const std::function<int(const Args&)>& run);

// For a run that only makes and frees small blocks: memory freed is kept until the
// program ends instead of being handed back to the system whenever enough lies free at
// the top of the heap. Each hand-back is a system call that unmaps pages, dearer than
// what a small conversion does with them. Not for a run that makes and frees large
// blocks again and again: those are then mapped anew each time.
void KeepFreedMemory();

// argv[0] of the running program, recorded by RunToolFrame (empty before).
const std::string& InvokedName();
void SetInvokedName(const std::string& name);

// ---- String helpers ----
std::string IntToStr(long long value);
std::string TextBefore(const std::string& s, std::string_view delimiter);
std::string TextAfter(const std::string& s, std::string_view delimiter);
// Returns the text before the delimiter; s becomes the text after it.
std::string SplitAt(std::string& s, std::string_view delimiter);
void TrimLeading(std::string& s, char c);
std::size_t CountLeading(std::string& s, char c);
void TrimTrailing(std::string& s, char c);
void ReplaceAll(std::string& s, char from, char to);
std::string Repeat(std::size_t count, char c);
void BlankToEmpty(std::string& s);
// Cuts a string to a capacity (names 16, descriptions 255, values 100, ...).
std::string CutTo(std::string_view s, std::size_t capacity);
// Parses a decimal integer with optional trailing spaces; false for anything else.
bool ParseDecimal(std::string_view s, long& value);

// ---- Buffered block writer ----
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void Write(const void* data, std::size_t count) = 0;
};

// Collects bytes and hands them to the sink in blocks: the writers call FlushIfFull
// after each element, so the buffer never holds more than 10000 bytes plus one element.
class OutputBuffer {
public:
    static constexpr std::size_t kCapacity = 15000;
    static constexpr std::size_t kFlushThreshold = 10000;

    explicit OutputBuffer(OutputSink& sink);
    void AppendString(std::string_view s);
    void AppendBytes(const void* data, std::size_t count);
    void AppendByte(std::uint8_t byte);
    void FlushIfFull();
    void Flush();
    // A block its caller assembled itself: what is held goes out first, then the block,
    // straight to the sink.
    void WriteBlock(const void* data, std::size_t count);
    std::size_t Held() const { return bytes_.size(); }
    // The last bytes held or written: the body terminator looks at the last two.
    std::uint16_t LastTwoBytes() const { return lastTwo_; }
    std::uint64_t Written() const { return written_; }

private:
    OutputSink& sink_;
    std::vector<std::uint8_t> bytes_;
    std::uint16_t lastTwo_ = 0xFFFF;
    std::uint64_t written_ = 0;
};

}  // namespace quillkit
