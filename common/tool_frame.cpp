/*
 * Carries a tool from its command line to its exit status. RunToolFrame passes the arguments to
 * the tool's function, and FatalError and RuntimeError leave that function by exception, to be
 * reported on the console and turned into a status. Console() and StdOut() look up their stream at
 * each call, through pointers that ThreadStreams sets for one thread and StreamCapture for the
 * process. OutputBuffer gathers small pieces and passes them to its sink in order, keeping the
 * last two bytes and a count of those passed on.
 */
#include "common/tool_frame.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>

#include "common/code_page.h"

namespace quillkit {

namespace {
std::ostream* gConsole = nullptr;
std::ostream* gStdOut = nullptr;
std::string gInvokedName;
thread_local std::ostream* tConsole = nullptr;
thread_local std::ostream* tStdOut = nullptr;

// The maker's notice and address, shown by every banner.
constexpr const char* kNoticeOwner = "The Quillkit Project";
constexpr const char* kMakerLines[3] = {
    "The Quillkit Project",
    "12 Tilde Row",
    "Inkwell, IN 46000",
};
// A standard descriptor that the caller left closed (a shell's ">&-") is held by one that
// refuses the use. Otherwise the program's own files would take its number, and the
// messages meant for standard output would be written into the output file. Writing to
// the holder still fails, as writing to a closed descriptor does.
void HoldClosedStandardDescriptors() {
    // Goes upwards because open gives the lowest free number: with 0 and 1 in use, the holder for
    // a closed 2 lands on 2 itself, and dup2 is needed only when it lands elsewhere.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Descriptor 0 is held write-only, so that reading from it fails.
        int holder = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (holder >= 0 && holder != fd) {
            ::dup2(holder, fd);
            ::close(holder);
        }
    }
}
}  // namespace

[[noreturn]] void FatalError(const std::string& message) { throw FatalStop{message}; }

[[noreturn]] void FatalError(const std::string& message, int reason) { throw FatalStop{message, reason}; }

std::string ReasonLine(int reason) {
    if (reason == 0) return std::string();
    return "  (" + std::string(std::strerror(reason)) + ")";
}

std::string LineNote(std::size_t line) { return "  at line " + std::to_string(line); }

std::string AtLine(const std::string& message, std::size_t line) { return message + "\n" + LineNote(line); }

[[noreturn]] void RuntimeError(int errorNumber) { throw RuntimeStop{errorNumber}; }

[[noreturn]] void RuntimeErrorFromErrno() { RuntimeError(errno != 0 ? errno : EIO); }

// The thread's own stream comes first, then the one set for the process, then standard error.
std::ostream& Console() { return tConsole ? *tConsole : gConsole ? *gConsole : std::cerr; }
std::ostream& StdOut() { return tStdOut ? *tStdOut : gStdOut ? *gStdOut : std::cout; }
void SetConsole(std::ostream* stream) { gConsole = stream; }
void SetStdOut(std::ostream* stream) { gStdOut = stream; }

// The earlier pointers are kept, so objects may be nested on one thread if they end in reverse
// order. A null stream lets the thread fall back to the process-wide one.
ThreadStreams::ThreadStreams(std::ostream* console, std::ostream* out) : savedConsole_(tConsole), savedOut_(tStdOut) {
    tConsole = console;
    tStdOut = out;
}

ThreadStreams::~ThreadStreams() {
    tConsole = savedConsole_;
    tStdOut = savedOut_;
}

struct StreamCapture::Impl {
    std::ostringstream console;
    std::ostringstream out;
    std::ostream* savedConsole;
    std::ostream* savedOut;
};

// Swaps the process-wide pointers only: what a thread writes to a ThreadStreams stream of its own
// is not captured.
StreamCapture::StreamCapture() : impl_(new Impl) {
    impl_->savedConsole = gConsole;
    impl_->savedOut = gStdOut;
    gConsole = &impl_->console;
    gStdOut = &impl_->out;
}

StreamCapture::~StreamCapture() {
    gConsole = impl_->savedConsole;
    gStdOut = impl_->savedOut;
    delete impl_;
}

std::string StreamCapture::Console() const { return impl_->console.str(); }
std::string StreamCapture::StdOut() const { return impl_->out.str(); }

void ShowBanner(std::ostream& out, const std::string& versionLine, const std::string& years) {
    // Put together first: the console is unbuffered, and the banner goes out in one write.
    std::string banner = versionLine + "\n";
    banner += std::string(9, ' ') + "Copyright (C) " + years + " " + kNoticeOwner + "\n";
    for (const char* line : kMakerLines) banner += std::string(26, ' ') + line + "\n";
    banner += "\n";
    out.write(banner.data(), static_cast<std::streamsize>(banner.size()));
    out.flush();
}

void ShowBanner(const std::string& versionLine, const std::string& years) {
    ShowBanner(Console(), versionLine, years);
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
    // No free leaves a gigabyte at the top of the heap: nothing is handed back.
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

const std::string& InvokedName() { return gInvokedName; }
void SetInvokedName(const std::string& name) { gInvokedName = name; }

int RunToolFrame(int argc, char** argv, const std::function<int(const Args&)>& run) {
    HoldClosedStandardDescriptors();
    TakeLocaleWhenNeeded(true);
    if (argc > 0 && argv[0] != nullptr) gInvokedName = argv[0];
    Args args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    int status = 0;
    try {
        status = run(args);
        StdOut().flush();
        // A failed write of buffered text may show only at the flush, so the stream is tested
        // after it.
        if (!StdOut()) RuntimeErrorFromErrno();
    } catch (const FatalStop& stop) {
        // Sent out before the message, so that earlier output does not appear after it when both
        // go to one terminal.
        StdOut().flush();
        // One write for the message and its reason, as for the banner.
        Console() << stop.message + "\n" + (stop.reason != 0 ? ReasonLine(stop.reason) + "\n" : std::string());
        status = 1;
    } catch (const RuntimeStop& stop) {
        StdOut().flush();
        int code = stop.code;
        Console() << "Runtime error " << code << ": " << std::strerror(code) << "\n";
        // An exit status holds 8 bits, so 256 would reach the shell as 0, a success. Code 28 exits
        // with 28; 0, negative numbers and 256 upwards exit with 255.
        status = code > 0 && code <= 255 ? code : 255;
    } catch (const std::bad_alloc&) {
        Console() << "Runtime error " << ENOMEM << ": " << std::strerror(ENOMEM) << "\n";
        status = ENOMEM;
    }
    Console().flush();
    TakeLocaleWhenNeeded(false);
    return status;
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::string TextBefore(const std::string& s, std::string_view delimiter) {
    auto at = s.find(delimiter);
    return at == std::string::npos ? s : s.substr(0, at);
}

std::string TextAfter(const std::string& s, std::string_view delimiter) {
    auto at = s.find(delimiter);
    return at == std::string::npos ? std::string() : s.substr(at + delimiter.size());
}

// The head must be taken before s is overwritten. "a,b,c" at "," returns "a" and leaves "b,c";
// without a delimiter the whole text is returned and s becomes empty.
std::string SplitAt(std::string& s, std::string_view delimiter) {
    std::string head = TextBefore(s, delimiter);
    s = TextAfter(s, delimiter);
    return head;
}

void TrimLeading(std::string& s, char c) { CountLeading(s, c); }

std::size_t CountLeading(std::string& s, char c) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == c) ++n;
    s.erase(0, n);
    return n;
}

void TrimTrailing(std::string& s, char c) {
    while (!s.empty() && s.back() == c) s.pop_back();
}

void ReplaceAll(std::string& s, char from, char to) {
    for (char& ch : s)
        if (ch == from) ch = to;
}

std::string Repeat(std::size_t count, char c) { return std::string(count, c); }

void BlankToEmpty(std::string& s) {
    if (s.find_first_not_of(' ') == std::string::npos) s.clear();
}

std::string CutTo(std::string_view s, std::size_t capacity) {
    return std::string(s.substr(0, capacity));
}

bool ParseDecimal(std::string_view s, long& value) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Nine digits reach 999999999 at most, which fits a 32-bit long, so the sum below cannot
    // overflow. Leading zeros count too: "0000000012" is refused.
    if (s.empty() || s.size() > 9) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Set only on success, so a caller's default outlives a refused text.
    value = v;
    return true;
}

// Room for the threshold of 10000 and an element of up to 5000 bytes more without a reallocation.
OutputBuffer::OutputBuffer(OutputSink& sink) : sink_(sink) { bytes_.reserve(kCapacity); }

void OutputBuffer::AppendString(std::string_view s) { AppendBytes(s.data(), s.size()); }

// Up to 10000 bytes are held without a flush, even when the buffer is already past its threshold;
// the caller's FlushIfFull brings it down again.
void OutputBuffer::AppendBytes(const void* data, std::size_t count) {
    if (count == 0) return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (count > kFlushThreshold) {
        // A block larger than the buffer goes straight to the sink after what is held.
        Flush();
        sink_.Write(p, count);
        written_ += count;
    } else {
        bytes_.insert(bytes_.end(), p, p + count);
    }
    // After the bytes 41 42 (hex) the value is 0x4142; a single 0A then shifts it to 0x420A, so
    // the pair is right across separate appends and across a flush.
    lastTwo_ = count >= 2 ? static_cast<std::uint16_t>((p[count - 2] << 8) | p[count - 1])
                          : static_cast<std::uint16_t>((lastTwo_ << 8) | p[0]);
}

void OutputBuffer::AppendByte(std::uint8_t byte) {
    bytes_.push_back(byte);
    lastTwo_ = static_cast<std::uint16_t>((lastTwo_ << 8) | byte);
}

void OutputBuffer::FlushIfFull() {
    if (bytes_.size() > kFlushThreshold) Flush();
}

void OutputBuffer::WriteBlock(const void* data, std::size_t count) {
    if (count == 0) return;
    Flush();
    const auto* p = static_cast<const std::uint8_t*>(data);
    sink_.Write(p, count);
    written_ += count;
    lastTwo_ = count >= 2 ? static_cast<std::uint16_t>((p[count - 2] << 8) | p[count - 1])
                          : static_cast<std::uint16_t>((lastTwo_ << 8) | p[0]);
}

void OutputBuffer::Flush() {
    if (bytes_.empty()) return;
    sink_.Write(bytes_.data(), bytes_.size());
    // Counted once the sink has returned, so Written() leaves out held bytes; the length so far is
    // Written() + Held().
    written_ += bytes_.size();
    bytes_.clear();
}

}  // namespace quillkit
