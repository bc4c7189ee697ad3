/*
 * Hands the arguments to restamp::Run inside the common tool frame.
 */
#include "restamp/frelnick.h"

int main(int argc, char** argv) {
    return quillkit::RunToolFrame(argc, argv, [](const quillkit::Args& args) { return restamp::Run(args); });
}
