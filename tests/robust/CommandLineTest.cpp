#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace sky {
namespace {

std::optional<CommandLine> Parse(std::vector<std::string> args, std::string* error) {
    args.insert(args.begin(), "skybus");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), error);
}

// The world's resolution: all of it unless automatic or a share from a half is asked for; anything
// else is refused with a line that says what it takes.
TEST(CommandLineTest, WorldScaleTakesAutoOrAShareFromHalfToWhole) {
    std::string error;
    auto plain = Parse({}, &error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->worldScale, 1.0f) << "the world is drawn at the window's resolution unless told";
    struct Case { std::vector<std::string> args; float scale; };
    for (const Case& c : {Case{{"--world-scale", "auto"}, 0.0f}, Case{{"--world-scale", "0.75"}, 0.75f},
                          Case{{"--world-scale", "1"}, 1.0f}, Case{{"--world-scale", "0.5"}, 0.5f}}) {
        auto cl = Parse(c.args, &error);
        ASSERT_TRUE(cl) << c.args[1] << ": " << error;
        EXPECT_FLOAT_EQ(cl->worldScale, c.scale) << c.args[1];
    }
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--world-scale"}, {"--world-scale", "0.3"}, {"--world-scale", "1.5"}, {"--world-scale", "half"}}) {
        error.clear();
        EXPECT_FALSE(Parse(bad, &error)) << bad.back();
        EXPECT_NE(error.find("--world-scale needs auto or a number from 0.5 to 1"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace sky
