#include "finder/glimmar.h"

int main(int argc, char** argv) {
    return quillkit::RunToolFrame(argc, argv, [](const quillkit::Args& args) { return finder::Run(args); });
}
