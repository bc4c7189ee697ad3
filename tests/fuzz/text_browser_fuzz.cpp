// The text browser on a screen in memory: any file bytes, then any keys, with answers to
// its questions taken from the input too. The browser must never read outside its lines
// or leave its window. The same bytes go through the escape-sequence reader.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/binary_file.h"
#include "shell/kit/keys.h"
#include "shell/kit/text_browser.h"

namespace {

const kit::Key::Kind kKinds[] = {
    kit::Key::Up,    kit::Key::Down,  kit::Key::PageUp, kit::Key::PageDown, kit::Key::Home, kit::Key::End,
    kit::Key::Left,  kit::Key::Right, kit::Key::F2,     kit::Key::F3,       kit::Key::F4,   kit::Key::F6,
    kit::Key::F5,    kit::Key::Enter, kit::Key::Tab,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at < bytes.size(); ++at) kit::EscapeSequenceLength(std::string_view(bytes).substr(at));
    if (size < 2) return 0;
    std::size_t fileLength = (data[0] | data[1] << 8) % (size - 1);
    std::string file = bytes.substr(2, fileLength);
    std::string script = bytes.substr(2 + fileLength);

    static const std::string path = "/tmp/quillkit-browser-fuzz-" + std::to_string(getpid());
    {
        quillkit::BinaryFile out(::creat(path.c_str(), 0600));
        out.Write(file.data(), file.size());
    }
    kit::MemoryScreen screen;
    int error = 0;
    auto browser = kit::TextBrowser::Create(screen, kit::Rect{2, 3, 79, 24}, error);
    std::string message;
    if (!browser->Open(path, message)) return 0;
    std::size_t next = 0;
    auto answer = [&](std::string& text) {
        if (next >= script.size()) return false;
        std::size_t length = static_cast<unsigned char>(script[next++]) % 12;
        text = script.substr(next, length);
        next += length;
        return true;
    };
    // Writing the text out would leave files named by the input: that question is left.
    browser->SetPrompt([&](const std::string& question, std::string& text, std::size_t) {
        return question.rfind("Write", 0) != 0 && answer(text);
    });
    browser->SetFileName([&](std::string& name) {
        name = path;
        return true;
    });
    browser->Commands().Bind(kit::Key::F5, kit::Command::NewFile);
    std::vector<kit::Key> keys;
    for (unsigned char c : script) {
        if (c < 0x60) keys.push_back(kit::Key::Of(kKinds[c % (sizeof kKinds / sizeof kKinds[0])]));
        else keys.push_back(kit::Key::Typed(std::string(1, static_cast<char>(c & 0x7F))));
    }
    screen.Script(std::move(keys));
    browser->Process();
    return 0;
}
