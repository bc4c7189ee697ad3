/*
 * Asks getcwd for the path; a failure gives "./", and the root stays "/".
 */
#include "shell/desktop.h"

#include <unistd.h>

#include <climits>

namespace shell {

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    std::string dir = getcwd(buffer, sizeof buffer) ? buffer : ".";
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace shell
