#include "quillkit/commands.h"
namespace quillkit_cli {
void AddGraphCommand(CLI::App&, Runner&) {}
}
