// zothost stopped by a signal while it plays, its trace read after a stop,
// and the frames of an earlier run in the output folder.
#include <gtest/gtest.h>

#include "temp_folder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The exit code is -1 when the process was ended by a signal.
struct RunResult {
    int exitCode = -1;   // -1 when zothost did not exit by itself
    std::string output;  // what was read from the pipe
};

// Splits on whitespace, so no single argument may contain a space.
std::vector<std::string> Words(const std::string& arguments)
{
    std::istringstream in(arguments);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Starts zothost with `arguments` (no spaces inside one); its standard error,
// and its standard output too when `bothOnPipe`, go to the returned pipe.
pid_t Start(const std::string& arguments, bool bothOnPipe, int* pipeRead)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Standard output goes to /dev/null unless both streams are wanted on the pipe.
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(bothOnPipe ? fds[1] : devNull, STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        // Both pipe ends are closed after dup2 so that only stdout and stderr hold the write end;
        // the parent then sees the end of the pipe once zothost exits.
        close(fds[1]);
        std::vector<std::string> words = Words(arguments);
        std::vector<char*> argv = {const_cast<char*>(ZOTHOST_PATH)};
        // The strings in words live until execv replaces the process, so pointers into them stay
        // valid.
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execv(ZOTHOST_PATH, argv.data());
        // Reached only when execv fails; _exit skips the exit handlers of the forked copy of the
        // test process.
        _exit(127);
    }
    // Without closing its own write end, the parent would never read the end of the pipe.
    close(fds[1]);
    *pipeRead = fds[0];
    return pid;
}

// Reads the pipe until `until` has appeared in *text (empty: to its end);
// false when the pipe ended first.
bool ReadUntil(int fd, const std::string& until, std::string* text)
{
    char chunk[4096];
    // The whole text is searched each time, so a marker split across two reads is still found.
    while (until.empty() || text->find(until) == std::string::npos) {
        const ssize_t got = read(fd, chunk, sizeof(chunk));
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        // End of pipe or an error: success only when reading to the end was asked for.
        if (got <= 0) return until.empty();
        text->append(chunk, static_cast<size_t>(got));
    }
    return true;
}

// Drains the pipe before waiting, so a child blocked on a full pipe cannot hang waitpid.
RunResult Finish(pid_t pid, int fd, RunResult result)
{
    ReadUntil(fd, "", &result.output);
    close(fd);
    int status = 0;
    // waitpid is retried when interrupted.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

RunResult RunZothost(const std::string& arguments)
{
    int fd = -1;
    const pid_t pid = Start(arguments, true, &fd);
    return Finish(pid, fd, RunResult());
}

// Runs zothost and sends it `signals`, one after the other, as soon as it
// reports its first frame written.
RunResult StopAtFirstFrame(const std::string& arguments, const std::vector<int>& signals)
{
    int fd = -1;
    const pid_t pid = Start(arguments, false, &fd);
    RunResult result;
    // Standard error alone is on the pipe, and the child announces "frame 0 written" there, so the
    // signal arrives only after a whole frame is on disk.
    const bool reported = ReadUntil(fd, "frame 0 written\n", &result.output);
    EXPECT_TRUE(reported) << result.output;
    // The signals are sent back to back, without waiting between them.
    if (reported)
        for (int signal : signals) kill(pid, signal);
    return Finish(pid, fd, result);
}

struct FileInfo {
    std::string name;
    off_t size;
};

std::vector<FileInfo> Listing(const std::string& folder)
{
    std::vector<FileInfo> files;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return files;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Skips the folder's own entries.
        if (name == "." || name == "..") continue;
        struct stat info;
        stat((folder + "/" + name).c_str(), &info);
        files.push_back({name, info.st_size});
    }
    closedir(dir);
    return files;
}

// No 0-byte frame file and no temporary frame file in `folder`; at least one frame.
void ExpectOnlyWholeFrames(const std::string& folder)
{
    bool anyFrame = false;
    for (const FileInfo& file : Listing(folder)) {
        // Any name containing ".part", frame or not, fails the check.
        EXPECT_EQ(file.name.find(".part"), std::string::npos) << file.name;
        if (file.name.rfind("frame_", 0) != 0) continue;
        anyFrame = true;
        EXPECT_GT(file.size, 0) << file.name;
    }
    EXPECT_TRUE(anyFrame);
}

class ZothostStopTest : public ::testing::Test {
protected:
    std::string Out(const std::string& name) const { return m_folder.File(name); }

    TempFolder m_folder{"zothost_stop_"};
};

// Exit code is 128 plus the signal, for example 130 for SIGINT (2) and 143 for SIGTERM (15).
TEST_F(ZothostStopTest, AStopSignalFinishesTheFrameEndsThePlugInAndExitsWith128PlusIt)
{
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Out(c.name);
        const std::string trace = Out(std::string(c.name) + ".jsonl");
        const RunResult run =
            StopAtFirstFrame("--frames 100000 --size 16x16 --out " + out + " --trace " + trace, {c.signal});
        EXPECT_EQ(run.exitCode, 128 + c.signal) << run.output;
        EXPECT_NE(run.output.find("stopped by signal " + std::to_string(c.signal)), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("were not released"), std::string::npos) << run.output;
        ExpectOnlyWholeFrames(out);

        const RunResult summary = RunZothost("--trace-summary " + trace);
        EXPECT_EQ(summary.exitCode, 0) << summary.output.substr(0, 300);
        EXPECT_EQ(summary.output.find("warning"), std::string::npos);
        // The summary must show END returned, which shows the plug-in was shut down before exit.
        EXPECT_NE(summary.output.find("-> END returned"), std::string::npos) << "the plug-in was shut down";
    }
}

TEST_F(ZothostStopTest, ASecondSignalExitsAtOnceWithoutLeavingATemporaryFile)
{
    const std::string out = Out("out");
    const std::string trace = Out("trace.jsonl");
    const RunResult run =
        StopAtFirstFrame("--frames 100000 --size 16x16 --out " + out + " --trace " + trace, {SIGINT, SIGTERM});
    // SIGTERM exits at once unless the run had already ended on SIGINT.
    EXPECT_TRUE(run.exitCode == 128 + SIGTERM || run.exitCode == 128 + SIGINT) << run.exitCode << run.output;
    ExpectOnlyWholeFrames(out);
    const RunResult summary = RunZothost("--trace-summary " + trace);
    EXPECT_EQ(summary.exitCode, 0) << summary.output.substr(0, 300);
}

// A trace cut inside its last line (a run killed while writing) is read up to
// that line with a warning; a broken line anywhere else is still an error.
TEST_F(ZothostStopTest, ATraceCutInItsLastLineSummarisesWithAWarning)
{
    const std::string trace = Out("trace.jsonl");
    ASSERT_EQ(RunZothost("--frames 2 --size 16x16 --out " + Out("out") + " --trace " + trace).exitCode, 0);
    const std::string text = ReadText(trace);
    std::vector<size_t> lineStarts = {0};
    // Records the offset where each line starts; the loop stops at the final newline, so no empty
    // line follows it.
    for (size_t at = text.find('\n'); at + 1 < text.size(); at = text.find('\n', at + 1)) lineStarts.push_back(at + 1);
    ASSERT_GT(lineStarts.size(), 40u);
    const size_t cutLine = 30;  // 1-based: the line that is cut
    const size_t cutAt = lineStarts[cutLine - 1] + (lineStarts[cutLine] - lineStarts[cutLine - 1]) / 2;

    WriteText(Out("cut.jsonl"), text.substr(0, cutAt));
    const RunResult cut = RunZothost("--trace-summary " + Out("cut.jsonl"));
    EXPECT_EQ(cut.exitCode, 0) << cut.output.substr(0, 300);
    EXPECT_NE(cut.output.find("warning: " + Out("cut.jsonl") + ": line 30 is cut short"), std::string::npos)
        << cut.output.substr(cut.output.size() > 300 ? cut.output.size() - 300 : 0);

    struct Case {
        const char* name;
        std::string text;
        const char* want;
    };
    // A newline after the broken text makes it a whole line rather than a cut one, so both cases
    // are errors, exit code 1.
    const Case cases[] = {
        {"BrokenMiddleLine", text.substr(0, cutAt) + "\n" + text.substr(lineStarts[cutLine]),
         "line 30 is not a trace event"},
        {"BrokenLastLineWithItsNewline", text.substr(0, cutAt) + "\n", "line 30 is not a trace event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(Out("bad.jsonl"), c.text);
        const RunResult bad = RunZothost("--trace-summary " + Out("bad.jsonl"));
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_NE(bad.output.find(c.want), std::string::npos) << bad.output.substr(0, 300);
    }
}

TEST_F(ZothostStopTest, FramesOfAnEarlierRunAreRemovedAndNothingElse)
{
    const std::string out = Out("out");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    // Eight stale frames, frame_000.png to frame_007.png, in three-digit form.
    for (int frame = 0; frame < 8; ++frame) WriteText(out + "/frame_00" + std::to_string(frame) + ".png", "old");
    WriteText(out + "/frame_7.png", "old, other padding");
    WriteText(out + "/notes.txt", "mine");
    // A folder with a frame name, which must be left in place.
    ASSERT_EQ(mkdir((out + "/frame_9.png").c_str(), 0755), 0);

    const RunResult run = RunZothost("--frames 3 --size 16x16 --out " + out);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // A 3-frame run rewrites 000 to 002 and removes 003 to 007 (five) plus frame_7.png, six in
    // all; the folder frame_9.png and notes.txt stay.
    EXPECT_NE(run.output.find("removed 6 frames of an earlier run"), std::string::npos) << run.output;
    std::set<std::string> names;
    for (const FileInfo& file : Listing(out)) names.insert(file.name);
    const std::set<std::string> want = {"frame_000.png", "frame_001.png", "frame_002.png",
                                        "frame_9.png",   "notes.txt",     "zothost.ini"};
    EXPECT_EQ(names, want);
    // frame_000.png was rewritten, not left as the old file.
    EXPECT_NE(ReadText(out + "/frame_000.png"), "old");
    EXPECT_EQ(ReadText(out + "/notes.txt"), "mine");

    const RunResult again = RunZothost("--frames 3 --size 16x16 --out " + out);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // The second run finds only its own three frames, so it removes nothing.
    EXPECT_EQ(again.output.find("removed"), std::string::npos) << "nothing stale the second time";
}

}  // namespace
