#include "quillkit/commands.h"
namespace quillkit_cli {
void AddIndexCommand(CLI::App&, Runner&) {}
}
