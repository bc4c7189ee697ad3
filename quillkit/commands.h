// The subcommands of quillkit. Each adds itself to the command line and sets the
// function that runs it once the whole line is read; that function returns the exit
// status (0 done, 1 a failure or, for a search, nothing found, 2 a usage error).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace quillkit_cli {

using Runner = std::function<int()>;

// Each subcommand's file defines one of these; main.cpp lists them.
void AddConvertCommand(CLI::App& app, Runner& runner);
void AddVerifyCommand(CLI::App& app, Runner& runner);
void AddTextconvCommand(CLI::App& app, Runner& runner);
void AddFindCommand(CLI::App& app, Runner& runner);
void AddIndexCommand(CLI::App& app, Runner& runner);
void AddGraphCommand(CLI::App& app, Runner& runner);
void AddSiteCommand(CLI::App& app, Runner& runner);

}  // namespace quillkit_cli
