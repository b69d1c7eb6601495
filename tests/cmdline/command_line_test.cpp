// What both programs share on the command line: exit statuses, "PROGRAM:
// message" errors, usage errors and help, "-" for the standard streams.
#include "cmdline/command_line.h"
#include "cmdline/exit_status.h"
#include "cmdline/program_messages.h"
#include "cmdline/std_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StdStream, OnlyALoneDashIsAStream)
{
    // Only the exact one-character "-" names a stream. Longer dash forms, an empty name and a
    // trailing space are ordinary names.
    const struct {
        const char* name;
        bool stream;
    } kCases[] = {
        {"-", true}, {"--", false}, {"-o", false}, {"./-", false}, {"", false}, {"- ", false}, {"a-", false},
    };
    for (const auto& c : kCases) EXPECT_EQ(IsStdStream(c.name), c.stream) << "\"" << c.name << "\"";
}

// ProgramMessage joins the program name and the message with ": ". PrintProgramError writes that
// line and a newline to standard error.
TEST(ProgramMessages, ProgramNameThenMessage)
{
    EXPECT_EQ(ProgramMessage("mvtex", "a.png: no such file"), "mvtex: a.png: no such file");
    testing::internal::CaptureStderr();
    PrintProgramError("zothost", "cannot create out");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zothost: cannot create out\n");
}

// A program with one option and one flag, parsed as both programs parse.
struct ParseRun {
    // The status starts at -1 so a test can tell whether ParseCommandLine set it.
    bool goOn = false;
    int status = -1;
    int count = 0;
    std::string out;
    std::string err;
};

ParseRun Parse(std::vector<std::string> words)
{
    CLI::App app{"prog: does little.", "prog"};
    UsePlainUsageErrors(&app, "prog");
    ParseRun run;
    app.add_option("--count", run.count, "how many")->check(CLI::Range(1, 9));
    // The program name is put first as argv[0], the way main receives it.
    words.insert(words.begin(), "prog");
    std::vector<char*> argv;
    // word.data() gives the writable char* that argv needs. The words vector lives until parsing
    // ends, so the pointers stay valid.
    for (std::string& word : words) argv.push_back(word.data());
    // Both streams are captured before parsing so that help and error output can be checked
    // separately.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.goOn = ParseCommandLine(&app, static_cast<int>(argv.size()), argv.data(), &run.status);
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

TEST(CommandLine, GoodArgumentsGoOn)
{
    const ParseRun run = Parse({"--count", "3"});
    EXPECT_TRUE(run.goOn);
    EXPECT_EQ(run.count, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

// Help stops the program (goOn false) with kExitOk and writes only to standard output.
TEST(CommandLine, HelpGoesToStandardOutputWithSuccess)
{
    const ParseRun run = Parse({"--help"});
    EXPECT_FALSE(run.goOn);
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_NE(run.out.find("--count"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

// The four cases are a value outside Range(1, 9), an option with no value, an unknown option and a
// stray positional word. Each must write only to standard error, start with "prog: " and end with
// the help hint.
TEST(CommandLine, UsageErrorsNameTheProgramAndPointToHelp)
{
    const std::vector<std::vector<std::string>> cases = {{"--count", "0"}, {"--count"}, {"--bogus"}, {"extra"}};
    for (const auto& words : cases) {
        const ParseRun run = Parse(words);
        SCOPED_TRACE(words[0]);
        EXPECT_FALSE(run.goOn);
        EXPECT_EQ(run.status, kExitUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("prog: ", 0), 0u) << run.err;
        const std::string hint = "\nRun with --help for more information.\n";
        ASSERT_GE(run.err.size(), hint.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - hint.size()), hint) << run.err;
    }
}

}  // namespace
