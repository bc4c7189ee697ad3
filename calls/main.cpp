#include "calls/dunmorex.h"

int main(int argc, char** argv) {
    return quillkit::RunToolFrame(argc, argv, [](const quillkit::Args& args) { return calls::Run(args); });
}
