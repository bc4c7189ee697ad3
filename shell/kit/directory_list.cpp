/*
 * Shows a directory in a window and lets the user walk through the tree until a file is picked.
 * The mask is split into a directory and a pattern; the directory is read into a sorted list, and
 * a loop draws it, reads one key and moves the selection. Entering a directory replaces the list
 * and keeps the pattern. The selection and scroll position are local to one pick, so the object
 * itself holds just its window.
 */
#include "shell/kit/directory_list.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "common/dos_names.h"

namespace kit {

bool MatchesPattern(const std::string& name, const std::string& pattern) {
    // These two are answered before fnmatch, which would want a real dot for "*.*" and so drop a
    // name such as README.
    if (pattern == "*.*" || pattern == "*") return true;
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

std::vector<ListEntry> ListDirectory(const std::string& directory, const std::string& pattern) {
    std::vector<ListEntry> dirs, files;
    // A directory that cannot be opened yields no names, yet ".." is still added below, so the
    // user can get out again.
    DIR* d = opendir(directory.c_str());
    if (d) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // This drops hidden names along with "." and the system's own ".."; the parent is put
            // back by hand, at the top.
            if (name.empty() || name[0] == '.') continue;
            struct stat st;
            // stat follows symbolic links, so a link to a directory can be entered, and a dangling
            // link is left out.
            if (stat((directory + "/" + name).c_str(), &st) != 0) continue;
            // The pattern filters files but not directories, which keeps every branch reachable.
            if (S_ISDIR(st.st_mode)) dirs.push_back(ListEntry{name, true});
            else if (S_ISREG(st.st_mode) && MatchesPattern(name, pattern)) files.push_back(ListEntry{name, false});
        }
        closedir(d);
    }
    // Names compare byte by byte, so "Zoo" comes before "apple".
    auto byName = [](const ListEntry& a, const ListEntry& b) { return a.name < b.name; };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    std::vector<ListEntry> entries;
    if (quillkit::FullName(directory) != "/") entries.push_back(ListEntry{"..", true});
    entries.insert(entries.end(), dirs.begin(), dirs.end());
    entries.insert(entries.end(), files.begin(), files.end());
    return entries;
}

std::unique_ptr<DirectoryList> DirectoryList::Create(Screen& screen, Rect interior, int& error) {
    auto window = Window::Create(screen, interior);
    if (!window) {
        error = kNoRoom;
        return nullptr;
    }
    error = 0;
    return std::make_unique<DirectoryList>(std::move(window));
}

DirectoryList::DirectoryList(std::unique_ptr<Window> window) : window_(std::move(window)) {}

void DirectoryList::DrawList(const std::vector<ListEntry>& entries, std::size_t current, std::size_t top) {
    Screen& screen = window_->TheScreen();
    window_->SetInteriorAttr(Colors().item);
    window_->Clear();
    for (int row = 1; row <= window_->Height(); ++row) {
        std::size_t i = top + static_cast<std::size_t>(row - 1);
        if (i >= entries.size()) break;
        Attr attr = screen.Pick(i == current ? Colors().selectedItem : Colors().item);
        // The whole row is filled first, so the highlight spans the window and not just the name.
        for (int col = 1; col <= window_->Width(); ++col) window_->Put(col, row, U' ', attr);
        std::string shown = entries[i].name + (entries[i].directory ? "/" : "");
        window_->WriteTyped(2, row, shown.substr(0, static_cast<std::size_t>(window_->Width() - 1)), attr);
    }
    screen.HideCursor();
}

std::optional<std::string> DirectoryList::Pick(const std::string& mask,
                                               const std::function<bool(const std::string&)>& accept) {
    std::string native = quillkit::NativeSeparators(mask);
    // A drive prefix ("A:") names no directory here: the rest of the mask is used.
    if (native.size() >= 2 && std::isalpha(static_cast<unsigned char>(native[0])) && native[1] == ':') {
        native = native.substr(2);
    }
    std::string pattern = quillkit::BaseName(native);
    std::string directory = quillkit::DirectoryPart(native);
    if (pattern.empty()) pattern = "*.*";
    directory = directory.empty() ? quillkit::FullName(".") : quillkit::FullName(quillkit::ResolveName(directory));

    Screen& screen = window_->TheScreen();
    std::vector<ListEntry> entries = ListDirectory(directory, pattern);
    std::size_t current = 0, top = 0;
    std::size_t rows = static_cast<std::size_t>(window_->Height());
    for (;;) {
        std::string header = " " + directory + (directory.back() == '/' ? "" : "/") + pattern + " ";
        // A long directory keeps its end, with a frame character left at each side.
        std::size_t room = static_cast<std::size_t>(window_->Width() - 2);
        // With a width of 20, room is 18: a header of 30 bytes keeps those from 16 on, 14 of them,
        // after the 4 of " ...".
        if (header.size() > room) header = " ..." + header.substr(header.size() - room + 4);
        window_->SetHeader(header);
        window_->DrawFrame();
        if (current < top) top = current;
        // Scrolls just far enough: with 10 rows and top 0, moving to entry 10 makes top 1.
        if (current >= top + rows) top = current - rows + 1;
        DrawList(entries, current, top);
        Key key = screen.ReadKey();
        // The sizes are unsigned, so an empty list needs its own case; 0 - 1 would wrap to a huge
        // index.
        std::size_t last = entries.empty() ? 0 : entries.size() - 1;
        switch (key.kind) {
            case Key::Closed:
            case Key::Esc:
                window_->Erase();
                return std::nullopt;
            case Key::Up: if (current > 0) --current; break;
            case Key::Down: if (current < last) ++current; break;
            case Key::PageUp: current = current > rows ? current - rows : 0; break;
            case Key::PageDown: current = std::min(last, current + rows); break;
            case Key::Home: current = 0; break;
            case Key::End: current = last; break;
            case Key::Enter: {
                if (entries.empty()) break;
                const ListEntry& entry = entries[current];
                std::string full = quillkit::FullName(directory + "/" + entry.name);
                if (entry.directory) {
                    directory = full;
                    // The entry reference points into the list replaced here and must not be used
                    // afterwards; the full name was copied out before.
                    entries = ListDirectory(directory, pattern);
                    current = top = 0;
                    break;
                }
                // A refused file leaves the list open at the same entry; without a callback any
                // file is taken.
                if (accept && !accept(full)) break;
                window_->Erase();
                return full;
            }
            case Key::Char: {
                // A typed letter moves to the next entry that begins with it.
                unsigned char typed = key.Byte();
                if (typed == 0 || entries.empty()) break;
                // Starts after the current entry and wraps, testing the current one last: with 5
                // entries and current 3 the order is 4, 0, 1, 2, 3. Repeating a letter thus cycles
                // through its matches.
                for (std::size_t n = 1; n <= entries.size(); ++n) {
                    std::size_t i = (current + n) % entries.size();
                    if (std::toupper(static_cast<unsigned char>(entries[i].name[0])) == std::toupper(typed)) {
                        current = i;
                        break;
                    }
                }
                break;
            }
            default: break;
        }
    }
}

}  // namespace kit
