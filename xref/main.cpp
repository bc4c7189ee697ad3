#include "xref/pelloc.h"

int main(int argc, char** argv) {
    return quillkit::RunToolFrame(argc, argv, [](const quillkit::Args& args) { return xref::Run(args); });
}
