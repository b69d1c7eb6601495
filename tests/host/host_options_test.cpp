// zothost's command line.
#include "host/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Prepends the program name, as a C main receives it, so ParseHostOptions reads options from
// argv[1] on. The words are taken by value so this call owns the strings the pointers refer to.
// Those pointers stay valid until ParseHostOptions returns because the vector is not changed after
// the loop.
bool Parse(std::vector<std::string> words, HostOptions* options, std::string* error)
{
    words.insert(words.begin(), "zothost");
    std::vector<char*> argv;
    // Each pointer refers into a string held by words. Growing words after this loop could move
    // the strings and leave these pointers dangling.
    for (std::string& word : words) argv.push_back(word.data());
    return ParseHostOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

}  // namespace

TEST(HostOptionsTest, DefaultsWithoutArguments)
{
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, &options, &error)) << error;
    EXPECT_EQ(options.outDir, "out");
    EXPECT_EQ(options.frames, 4);
    EXPECT_EQ(options.profile, "typical");
    EXPECT_EQ(options.deviceLossFrame, -1);
    EXPECT_EQ(options.width, 320);
    EXPECT_EQ(options.height, 240);
    // The default input limit is 16 MiB, that is 16777216 bytes.
    EXPECT_EQ(options.maxInputBytes, 16u * 1024u * 1024u);
    EXPECT_TRUE(options.iniPath.empty());
    EXPECT_TRUE(options.scenePath.empty());
    EXPECT_TRUE(options.pluginPath.empty());
    EXPECT_FALSE(options.help);
}

TEST(HostOptionsTest, EveryOption)
{
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--out", "d", "--frames", "9", "--scene", "s.scene", "--ini", "z.ini", "--profile", "nohal",
                       "--plugin", "p.so", "--device-loss", "2", "--size", "64x48", "--help"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.outDir, "d");
    EXPECT_EQ(options.frames, 9);
    EXPECT_EQ(options.scenePath, "s.scene");
    EXPECT_EQ(options.iniPath, "z.ini");
    EXPECT_EQ(options.profile, "nohal");
    EXPECT_EQ(options.pluginPath, "p.so");
    EXPECT_EQ(options.deviceLossFrame, 2);
    EXPECT_EQ(options.width, 64);
    EXPECT_EQ(options.height, 48);
    EXPECT_TRUE(options.help);
    // framesGiven records that --frames was on the command line, so a later scene's frame count
    // cannot override it.
    EXPECT_TRUE(options.framesGiven) << "the command line wins over the scene";
    EXPECT_TRUE(options.sizeGiven);
}

TEST(HostOptionsTest, TraceAndLimitOptions)
{
    HostOptions options;
    std::string error;
    ASSERT_TRUE(
        Parse({"--trace", "t.jsonl", "--trace-summary", "s.jsonl", "--frame", "3", "--max-input-size", "5000000000"},
              &options, &error))
        << error;
    EXPECT_EQ(options.tracePath, "t.jsonl");
    EXPECT_EQ(options.traceSummaryPath, "s.jsonl");
    EXPECT_EQ(options.summaryFrame, 3);
    // 5000000000 is above 4294967295, so maxInputBytes must hold more than 32 bits for this to
    // pass.
    EXPECT_EQ(options.maxInputBytes, 5000000000u);
    // Values that only come from defaults leave the given flags false, so a scene may still set
    // frames and size.
    EXPECT_FALSE(options.framesGiven) << "defaults are not given options";
    EXPECT_FALSE(options.sizeGiven);
}

TEST(HostOptionsTest, BadArgumentsAreRefused)
{
    // Each case breaks a different rule. These include a missing value, a non-number, zero frames,
    // one side of WxH zero or too large, too few or too many WxH parts, an unknown option with or
    // without a value, and a negative device-loss or frame number.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "0"},         {"--frames", "x"},     {"--frames"},
        {"--size", "64"},          {"--size", "0x10"},    {"--size", "10x5000"},
        {"--device-loss", "-2"},   {"--bogus"},           {"--scene"},
        {"--bogus", "value"},      {"--size", "64x48x2"}, {"--max-input-size", "0"},
        {"--max-input-size", "x"}, {"--frame", "-1"},     {"--size", "x48"},
    };
    for (const auto& words : cases) {
        HostOptions options;
        std::string error;
        // The message shows the first one or two words so a failing case can be told apart from
        // the others.
        EXPECT_FALSE(Parse(words, &options, &error)) << words[0] << (words.size() > 1 ? " " + words[1] : "");
        // A refusal must always come with a message in error.
        EXPECT_FALSE(error.empty());
    }
}
