/*
 * Runs assign::Run inside the shared tool frame, whose result becomes the exit status.
 */
#include "assign/quellim.h"

int main(int argc, char** argv) {
    return quillkit::RunToolFrame(argc, argv, [](const quillkit::Args& args) { return assign::Run(args); });
}
