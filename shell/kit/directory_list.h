// A directory pick list: a framed window listing the subdirectories of a directory and
// the files that match a wildcard pattern ("*" and "?", without regard to case; "*.*"
// matches every name). Choosing a subdirectory lists it with the same pattern; choosing a
// file ends the pick with the file's full name.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/kit/window.h"

namespace kit {

struct ListEntry {
    std::string name;
    bool directory = false;
};

// The entries of a directory for the list: ".." first (not at the root), then the
// subdirectories, then the matching regular files, each group in byte order. Names
// beginning with "." count as hidden and are left out.
std::vector<ListEntry> ListDirectory(const std::string& directory, const std::string& pattern);
bool MatchesPattern(const std::string& name, const std::string& pattern);

class DirectoryList {
public:
    static std::unique_ptr<DirectoryList> Create(Screen& screen, Rect interior, int& error);
    explicit DirectoryList(std::unique_ptr<Window> window);

    // The mask is a directory and a pattern ("/home/ann/*.WPM"; "\" separates too, a
    // bare pattern means the current directory). Nothing when the user leaves with Esc.
    // A chosen name that the accept test refuses (the test tells the user why) leaves
    // the list open.
    std::optional<std::string> Pick(const std::string& mask,
                                    const std::function<bool(const std::string&)>& accept = {});

private:
    void DrawList(const std::vector<ListEntry>& entries, std::size_t current, std::size_t top);

    std::unique_ptr<Window> window_;
};

}  // namespace kit
