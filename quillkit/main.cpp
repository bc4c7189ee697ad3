// quillkit: the suite's command line for whole archives and scripts.
#include <malloc.h>

#include <cstdio>
#include <iostream>

#include "common/tool_frame.h"
#include "quillkit/commands.h"

int main(int argc, char** argv) {
    // Many threads allocate at once: each heap grows and shrinks in big steps, so that
    // their growth does not stop every other thread each time (a change of the address
    // space waits for all of them and flushes every processor's mappings).
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    CLI::App app{"quillkit: WordPerfect 5 macros, whole archives at a time", "quillkit"};
    app.set_version_flag("--version", std::string("quillkit ") + QUILLKIT_VERSION);
    app.require_subcommand(1);
    quillkit_cli::Runner runner;
    // The subcommands, each from its own file.
    quillkit_cli::AddConvertCommand(app, runner);
    quillkit_cli::AddVerifyCommand(app, runner);
    quillkit_cli::AddTextconvCommand(app, runner);
    quillkit_cli::AddFindCommand(app, runner);
    quillkit_cli::AddIndexCommand(app, runner);
    quillkit_cli::AddGraphCommand(app, runner);
    quillkit_cli::AddSiteCommand(app, runner);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Usage errors end with status 2, as grep's do; --help and --version with 0.
        int status = app.exit(error);
        return status == 0 ? 0 : 2;
    }
    // The tools' frame: the locale, closed standard descriptors held, and a fault that
    // escapes a subcommand reported in the tools' words.
    return runner ? quillkit::RunToolFrame(argc, argv, [&runner](const quillkit::Args&) { return runner(); }) : 0;
}
