// quillkit textconv: the UTF-8 text of a macro or a document on standard output, for
// git's diff (diff.wpm.textconv): a changed macro shows its changed lines.
#include <iostream>
#include <memory>

#include "common/safe_output.h"
#include "common/standard_input.h"
#include "converter/convert_input.h"
#include "quillkit/commands.h"
#include "quillkit/conversion.h"
#include "quillkit/memory_file.h"

namespace quillkit_cli {

namespace {

using namespace quillkit;

struct TextconvOptions {
    std::string file;
    ConverterOptions converter;
};

// The whole job runs inside Collecting, so a FatalError at any step comes back as a Failure value
// and ends here as one line on standard error and exit status 1.
int RunTextconv(const TextconvOptions& options) {
    std::vector<std::string> warnings;
    std::optional<Failure> failure = Collecting(
        [&] {
            converter::Settings settings = MakeSettings(options.converter);
            // Set after MakeSettings, so no converter option can change the encoding of the
            // output.
            settings.utf8 = true;
            KeyNameTable table = LoadNames(settings);
            std::optional<BinaryFile> file = OpenInput(options.file);
            if (!file) FatalError("Cannot find or open " + options.file, errno);
            ClassifiedInput kind = ClassifyInput(*file, options.file);
            SafeOutput out;
            if (!out.Create("/dev/stdout")) FatalError("Unable to create standard output", errno);
            if (kind.kind == InputKind::Text) {
                // A text is shown as it is.
                char buffer[65536];
                for (std::size_t n; (n = file->Read(buffer, sizeof buffer)) > 0;) out.Write(buffer, n);
            } else {
                // Both branches below fill this, so the table check and the final conversion serve
                // a macro file and a macro made from a document alike.
                BinaryFile macro;
                if (kind.kind == InputKind::Document) {
                    // A document is shown as the text of the macro it reads as.
                    macro = MemoryFile();
                    FileSink sink(macro);
                    converter::ConvertClassified(*file, kind, options.file, table, settings, sink);
                    // Writing left the position behind the new macro, so it goes back to the start
                    // before classifying. The new kind replaces the document's, because the table
                    // check needs the prefix of the macro.
                    macro.Seek(0);
                    kind = ClassifyInput(macro, options.file);
                } else {
                    macro = std::move(*file);
                }
                if (!TableMatchesMacro(table.ProductType(), table.MajorVersion(), table.MinorVersion(), kind.prefix))
                    FatalError(kTableMismatchMessage);
                converter::ConvertClassified(macro, kind, options.file, table, settings, out);
            }
            // Reached only when no step above failed, since a FatalError leaves the lambda before
            // it.
            out.Commit();
        },
        warnings);
    if (failure) {
        std::cerr << failure->Text() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

void AddTextconvCommand(CLI::App& app, Runner& runner) {
    auto options = std::make_shared<TextconvOptions>();
    CLI::App* command = app.add_subcommand("textconv", "the text of a macro or document, for git diff");
    command->footer(
        "Write the UTF-8 text of a macro or a WordPerfect 5 document on standard output (a text is written as it "
        "is), for git: git config diff.wpm.textconv \"quillkit textconv\"");
    command->add_option("FILE", options->file, "the macro or document (- for standard input)")->required()->type_name("");
    AddConverterOptions(*command, options->converter, false, false);
    // Parsing only stores the job; it runs later through runner. The lambdas share ownership of
    // the options, which therefore outlive this function, while runner is held by reference and
    // must still exist when the arguments are parsed.
    command->callback([options, &runner] { runner = [options] { return RunTextconv(*options); }; });
}

}  // namespace quillkit_cli
