#include <gtest/gtest.h>

#include "support/macro_builder.h"
#include "support/test_files.h"

namespace quillkit::testing {
namespace {

ProgramResult Frelnick(const TempDir& dir, const std::vector<std::string>& args) {
    RunOptions options;
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramFile("frelnick"), args, options);
}

TEST(FrelnickCli, RestampsInPlaceWhenTheExtensionStays) {
    TempDir dir;
    auto macro = MacroBuilder().Product(1, 0, 0).Words({0xFC01, '1', '~', 'x', '~'}).String();
    dir.Write("A.WPM", macro);
    auto r = Frelnick(dir, {"A.WPM", "WP51"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    std::string expected = macro;
    expected[8] = 1;
    expected[10] = 1;
    expected[11] = 1;
    EXPECT_EQ(dir.Read("A.WPM"), expected);
}

}  // namespace
}  // namespace quillkit::testing
