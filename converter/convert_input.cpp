/*
 * Picks the writer for a classified input by its kind and the document setting, and gives it one
 * OutputBuffer, whose blocks go straight to the output or, for UTF-8 text, through the transcoder
 * in front of it.
 */
#include "converter/convert_input.h"

#include "converter/macro_to_text.h"
#include "converter/text_to_macro.h"
#include "converter/utf8_output.h"

namespace converter {

using namespace quillkit;

NameFileChoice NameChoiceOf(const Settings& settings) {
    return settings.useMrq ? NameFileChoice::Mrq(settings.mrqName) : NameFileChoice::Mrs(settings.mrsName);
}

void ConvertClassified(BinaryFile& input, const ClassifiedInput& kind, const std::string& inputName,
                       const KeyNameTable& table, const Settings& settings, OutputSink& output) {
    // Text written in UTF-8 passes through the transcoder; macros and documents do not.
    const bool utf8Text = settings.utf8 && kind.kind == InputKind::Macro && !settings.documentOutput;
    // Declared before the buffer, which keeps a reference to the sink it is given.
    Utf8TextSink utf8Sink(output);
    OutputBuffer buffer(utf8Text ? static_cast<OutputSink&>(utf8Sink) : output);
    NotationSettings notation;
    notation.spaceChar = settings.spaceChar;
    notation.lowAscii = settings.lowAscii;
    if (kind.kind == InputKind::Macro) {
        if (settings.documentOutput)
            WriteMacroDocument(input, kind.prefix, inputName, table, buffer);
        else
            WriteMacroText(input, kind.prefix, inputName, table, notation, buffer);
    } else {
        // A macro made from text or a document takes its product type and version from the name
        // table.
        MacroStamp stamp{table.ProductType(), table.MajorVersion(), table.MinorVersion()};
        if (kind.kind == InputKind::Document)
            WriteDocumentAsMacro(input, table, stamp, buffer);
        else
            WriteTextAsMacro(input, table, stamp, notation, buffer, settings.utf8);
    }
    // The buffer may still hold bytes after the writer returns; they must reach the transcoder
    // before Finish is called.
    buffer.Flush();
    if (utf8Text) utf8Sink.Finish();
}

}  // namespace converter
