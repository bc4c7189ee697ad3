// The name table of a search, an index or a graph: chosen as convert chooses it.
#include "quillkit/conversion.h"
#include "quillkit/macro_source.h"

namespace quillkit_cli {

quillkit::KeyNameTable LoadRunNames(const std::string& file) {
    ConverterOptions options;
    options.names = file;
    return LoadNames(MakeSettings(options));
}

}  // namespace quillkit_cli
