// zothost run as a user runs it: refused inputs and options, run isolation
// of the INI file, frame names, --size, texture loads, and the trace format
// checked on a recorded run of the built-in demo.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Exit code of the shell command, or -1 when it did not end by a normal exit.
struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// True for any path stat can reach, folders included, so it also tells whether an output folder
// was made.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Each test gets its own temporary folder, which holds the scenes it writes, the output folders
// and the captured log of the last run.
class ZothostRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_folder.Path();
        ASSERT_FALSE(m_dir.empty());
    }

    // The arguments reach the shell as they are, so every path in them must be a single shell
    // word; both output streams go to log.txt, which each run overwrites, and the whole log is
    // then read back.
    RunResult Run(const std::string& arguments)
    {
        const std::string log = m_dir + "/log.txt";
        const std::string command = std::string("'") + ZOTHOST_PATH + "' " + arguments + " > '" + log + "' 2>&1";
        const int status = std::system(command.c_str());
        RunResult result;
        // A run ended by a signal is reported as -1 rather than as an exit code.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.output = ReadFile(log);
        return result;
    }
    // Overwrites any earlier file of the same name and returns its full path for use in arguments.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The default "out" is the folder the error cases pass to --out, so Exists(Out()) checks
    // whether a refused run made it.
    std::string Out(const std::string& name = "out") const { return m_dir + "/" + name; }

    TempFolder m_folder{"zothost_run_"};
    std::string m_dir;  // m_folder's path
};

// A minimal scene that parses, used as the base that other scenes add lines to.
const char kSmallScene[] =
    "size 8 8\ncell 0\ncorner 0 0 5 5 255 0 0 0\ncorner 8 0 5 5 255 0 0 0\ncorner 0 8 5 5 255 0 0 0\n";

struct ErrorCase {
    const char* name;
    // Replaced by Expand before the run.
    std::string arguments;  // "@" stands for the test's folder
    int exitCode;
    // A substring the run's output must contain.
    const char* wantOutput;
};

// Example: "--out @/out" with dir "/tmp/x" becomes "--out /tmp/x/out"; each search resumes past
// the inserted folder, so an '@' inside dir is never replaced again.
std::string Expand(std::string text, const std::string& dir)
{
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size()))
        text.replace(at, 1, dir);
    return text;
}

TEST_F(ZothostRunTest, ErrorsAreRefusedWithAMessageAndNoOutputFolder)
{
    Write("bad.scene", "size 8 8\nfrobnicate\n");
    Write("includes_zero.scene", "include /dev/zero\n");
    // A single line of about 1 MiB, far beyond the 4096-byte line limit.
    Write("long.scene", "cell 0 " + std::string(1 << 20, 'q') + "\n");
    // Comes to over 2000 bytes, well past the limit of 100 set by --max-input-size.
    Write("big.scene", std::string(kSmallScene) + "#" + std::string(2000, '-') + "\n");
    // A scene with three frames, 0 to 2, so --device-loss 3 lies beyond them.
    Write("frames.scene", std::string(kSmallScene) + "frames 3\n");
    mkdir((m_dir + "/folder").c_str(), 0755);
    const ErrorCase cases[] = {
        {"SceneIsADevice", "--scene /dev/zero --out @/out", 2, "/dev/zero is not a regular file"},
        {"SceneIsAFolder", "--scene @/folder --out @/out", 2, "is not a regular file"},
        {"IncludeIsADevice", "--scene @/includes_zero.scene --out @/out", 2, "/dev/zero is not a regular file"},
        {"IniIsADevice", "--ini /dev/zero --out @/out", 2, "/dev/zero is not a regular file"},
        {"IniIsAFolder", "--ini @/folder --out @/out", 2, "is not a regular file"},
        {"IniIsMissing", "--ini @/missing.ini --out @/out", 2, "cannot read"},
        {"ParseError", "--scene @/bad.scene --out @/out", 2, "bad.scene: line 2: unknown or malformed line"},
        {"OverTheSizeLimit", "--scene @/big.scene --max-input-size 100 --out @/out", 2, "more than the limit of 100"},
        {"LongLine", "--scene @/long.scene --out @/out", 2, "longer than 4096 bytes"},
        {"DeviceLossBeyondTheLastFrame", "--device-loss 99 --frames 4 --out @/out", 2,
         "--device-loss 99 is beyond the last frame"},
        {"DeviceLossBeyondTheScenesFrames", "--scene @/frames.scene --device-loss 3 --out @/out", 2,
         "beyond the last frame (3 frames"},
        {"BadSize", "--size 10 --out @/out", 2, "--size"},
        {"UnknownOption", "--bogus --out @/out", 2, "bogus"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = Run(Expand(c.arguments, m_dir));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_NE(result.output.find(c.wantOutput), std::string::npos) << result.output.substr(0, 400);
        // The 1 MiB line must not be echoed whole, so each message stays under 2000 bytes.
        EXPECT_LT(result.output.size(), 2000u) << "messages quote at most the start of a long line";
        EXPECT_FALSE(Exists(Out())) << "no output folder for a refused run";
    }
}

TEST_F(ZothostRunTest, EachRunStartsFromAFreshIniAndNeverWritesTheUsersFile)
{
    const std::string scene = Write("wire.scene", std::string("ini DEBUG WIREFRAME 1\n") + kSmallScene);
    ASSERT_EQ(Run("--scene " + scene + " --out " + Out() + " --frames 1").exitCode, 0);
    // The scene's ini line reaches the INI that the run writes in its output folder.
    EXPECT_NE(ReadFile(Out() + "/zothost.ini").find("WIREFRAME"), std::string::npos);
    // A plain run into the same folder is not drawn in wireframe.
    ASSERT_EQ(Run("--out " + Out() + " --frames 1 --size 16x16").exitCode, 0);
    // The second run rebuilds the INI instead of reusing the one left in the folder.
    EXPECT_EQ(ReadFile(Out() + "/zothost.ini").find("WIREFRAME"), std::string::npos);

    // CRLF line ends plus a section of the user's own, to show the copy keeps content the host
    // does not know.
    const std::string userIni = Write("user.ini", "[MODE]\r\nEMULATION=hard\r\n[MINE]\r\nKEEP=1\r\n");
    const std::string before = ReadFile(userIni);
    ASSERT_EQ(Run("--scene " + scene + " --ini " + userIni + " --out " + Out("b") + " --frames 1").exitCode, 0);
    EXPECT_EQ(ReadFile(userIni), before) << "the user's INI is never written";
    const std::string runIni = ReadFile(Out("b") + "/zothost.ini");
    EXPECT_NE(runIni.find("KEEP=1"), std::string::npos) << "the run starts from a copy of --ini";
    EXPECT_NE(runIni.find("WIREFRAME"), std::string::npos);

    // --ini naming the run's own INI would write the user's file: refused.
    const RunResult same = Run("--ini " + Out() + "/zothost.ini --out " + Out() + " --frames 1");
    // Exit code 2, as for the other refused inputs.
    EXPECT_EQ(same.exitCode, 2) << same.output;
}

TEST_F(ZothostRunTest, CommandLineWinsOverTheScene)
{
    const std::string scene = Write("s.scene", std::string(kSmallScene) + "frames 3\n");
    ASSERT_EQ(Run("--scene " + scene + " --out " + Out()).exitCode, 0);
    // With frames 3 from the scene, the frames are 000 to 002; names still have three digits.
    EXPECT_TRUE(Exists(Out() + "/frame_002.png"));
    EXPECT_FALSE(Exists(Out() + "/frame_003.png"));
    // The scene's own frames 3 and 8 x 8 are overridden by --frames 1 and --size.
    ASSERT_EQ(Run("--scene " + scene + " --frames 1 --size 24x12 --out " + Out("b")).exitCode, 0);
    EXPECT_FALSE(Exists(Out("b") + "/frame_001.png"));
    // The PNG's width and height (big-endian at bytes 16 and 20) are --size, not the scene's 8 x 8.
    const std::string png = ReadFile(Out("b") + "/frame_000.png");
    ASSERT_GE(png.size(), 24u);
    // Width 24 and height 12 are below 256, so the last byte of each big-endian field holds the
    // whole value; the upper bytes go unchecked.
    EXPECT_EQ(static_cast<unsigned char>(png[19]), 24);
    EXPECT_EQ(static_cast<unsigned char>(png[23]), 12);
}

TEST_F(ZothostRunTest, FrameNamesArePaddedToTheWidthOfTheLastFrame)
{
    const std::string scene = Write("s.scene", "size 1 1\n");
    // The last index is 1000, four digits, so every name is padded to four, including frame_0000.
    ASSERT_EQ(Run("--scene " + scene + " --frames 1001 --out " + Out()).exitCode, 0);
    EXPECT_TRUE(Exists(Out() + "/frame_0000.png"));
    EXPECT_TRUE(Exists(Out() + "/frame_0999.png"));
    EXPECT_TRUE(Exists(Out() + "/frame_1000.png"));
    EXPECT_FALSE(Exists(Out() + "/frame_000.png"));
}

// A texture that fails to load ends the run with exit code 1, not 2 as for a refused input, and
// resources are still released.
TEST_F(ZothostRunTest, ATextureThatDoesNotLoadNamesTheFileAndTheReason)
{
    Write("garbage.bmp", "not a bitmap at all");
    mkdir((m_dir + "/folder.bmp").c_str(), 0755);
    struct Case {
        const char* file;
        const char* wantReason;
    };
    const Case cases[] = {
        {"missing.bmp", "No such file or directory"},
        {"folder.bmp", "not a regular file"},
        {"garbage.bmp", "not a BMP file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The texture line comes before the small scene, and the file name is relative.
        const std::string scene = Write("t.scene", std::string("texture t ") + c.file + "\n" + kSmallScene);
        const RunResult result = Run("--scene " + scene + " --frames 1 --out " + Out());
        EXPECT_EQ(result.exitCode, 1) << result.output;
        // The message carries the texture's name and its path joined to the test folder, where the
        // scene file lies.
        EXPECT_NE(result.output.find("texture t (" + m_dir + "/" + c.file + ") was not loaded"), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find(c.wantReason), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("were not released"), std::string::npos) << result.output;
    }
}

TEST_F(ZothostRunTest, TexturedSceneAndDemoLoadTheirTextures)
{
    const RunResult textured =
        Run(std::string("--scene ") + MORVELAN_SOURCE_DIR + "/host/scenes/textured.scene --frames 1 --out " + Out());
    EXPECT_EQ(textured.exitCode, 0) << textured.output;
    const RunResult demo = Run("--frames 6 --device-loss 3 --out " + Out("demo"));
    EXPECT_EQ(demo.exitCode, 0) << demo.output;
    // The demo, including a device loss at frame 3, must load everything without a warning.
    EXPECT_EQ(demo.output.find("warning"), std::string::npos) << demo.output;
}

// The trace of a recorded demo run: every line an event with the documented
// fields, calls nested and balanced, Direct3D arguments by parameter name.
TEST_F(ZothostRunTest, TraceOfTheDemoFollowsItsFormat)
{
    const std::string trace = Out("trace.jsonl");
    // Five frames with a device loss at frame 2 give enough events for the counts below.
    ASSERT_EQ(Run("--frames 5 --device-loss 2 --size 64x48 --out " + Out() + " --trace " + trace).exitCode, 0);
    std::ifstream file(trace);
    std::string line;
    std::vector<nlohmann::json> events;
    while (std::getline(file, line)) {
        // Parsing without exceptions marks a bad line as discarded, so the failure names the line.
        nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(event.is_discarded()) << line;
        events.push_back(event);
    }
    ASSERT_GT(events.size(), 100u);
    std::map<std::string, int> seen;  // event kinds and some names
    std::vector<std::string> open;    // enter names not yet left
    int frame = -1;
    int frameOneRasters = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const nlohmann::json& e = events[i];
        // seq numbers are consecutive from 0 with no gaps.
        ASSERT_EQ(e.at("seq").get<size_t>(), i);
        const std::string type = e.at("event");
        ++seen[type];
        if (type == "enter") {
            // An enter's depth is the number of calls still open before it.
            ASSERT_EQ(e.at("depth").get<size_t>(), open.size()) << e.dump();
            open.push_back(e.at("name"));
            ++seen[e.at("name").get<std::string>()];
            // Checked only in frame 1, where both views are drawn.
            if (frame == 1 && e["name"] == "ACC_RASTER") {
                ++frameOneRasters;
                for (const char* key : {"view", "flags", "cellCount", "cells", "fogSwitch"})
                    EXPECT_TRUE(e["args"].contains(key)) << key;
            }
        } else if (type == "leave") {
            ASSERT_FALSE(open.empty());
            EXPECT_EQ(open.back(), e.at("name").get<std::string>());
            open.pop_back();
            // After the pop, a leave reports the same depth as its matching enter.
            ASSERT_EQ(e.at("depth").get<size_t>(), open.size());
        } else if (type == "d3d") {
            // A Direct3D call is logged at the depth of the host call it happens in.
            EXPECT_EQ(e.at("depth").get<size_t>(), open.size());
            const std::string method = e.at("method");
            const nlohmann::json& args = e.at("args");
            EXPECT_TRUE(e.at("text").is_string());
            for (auto it = args.begin(); it != args.end(); ++it)
                EXPECT_NE(it.key().rfind("arg", 0), 0u) << method << " has an unnamed argument";
            if (method == "IDirect3DDevice9::SetRenderState") {
                EXPECT_FALSE(args.at("State").at("name").get<std::string>().empty()) << e.dump();
                EXPECT_TRUE(args.contains("Value"));
            }
            if (method == "IDirect3DDevice9::CreateIndexBuffer") {
                EXPECT_EQ(args.at("Format").at("name"), "D3DFMT_INDEX16");
                EXPECT_FALSE(args.at("Pool").at("name").get<std::string>().empty());
            }
            if (method == "IDirect3DIndexBuffer9::Unlock") {
                // Each index buffer unlock records the indices written, and there must be at least
                // one.
                ASSERT_TRUE(e.contains("indices")) << e.dump().substr(0, 200);
                EXPECT_GT(e["indices"].size(), 0u);
                ++seen["indices"];
            }
            // A zero result must be named D3D_OK for every method except the GetType ones.
            if (e["result"].contains("name") && e["result"].contains("value") && e["result"]["value"] == 0 &&
                method.find("::GetType") == std::string::npos) {
                EXPECT_EQ(e["result"]["name"], "D3D_OK") << e.dump();
            }
            ++seen[method];
        } else if (type == "frame") {
            frame = e.at("frame");
        } else if (type == "iniWrite") {
            for (const char* key : {"file", "section", "key", "value", "result"}) EXPECT_TRUE(e.contains(key));
        }
    }
    // Every enter has been matched by a leave by the end of the trace.
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(seen["frame"], 5);
    EXPECT_EQ(seen["frameEnd"], 5);
    EXPECT_EQ(seen["deviceLoss"], 1);
    // With one device loss, at least two RESTART calls appear.
    EXPECT_GE(seen["RESTART"], 2);
    EXPECT_GE(seen["releaseViewProc"], 1) << "callbacks in their places";
    EXPECT_GE(seen["makeViewProc"], 1);
    EXPECT_GE(seen["iniWrite"], 1) << "the plug-in's INI writes";
    EXPECT_GE(seen["indices"], 1);
    // At least one Present per frame.
    EXPECT_GE(seen["IDirect3DDevice9::Present"], 5);
    EXPECT_EQ(frameOneRasters, 2) << "frame 1 draws both views";

    // The summary prints one frame readably.
    const RunResult summary = Run("--trace-summary " + trace + " --frame 1");
    EXPECT_EQ(summary.exitCode, 0);
    // The summary must begin with frame 1's header, followed straight away by its first raster
    // call of view 0.
    EXPECT_EQ(summary.output.rfind("=== frame 1\nACC_RASTER view=0", 0), 0u) << summary.output.substr(0, 200);
    EXPECT_NE(summary.output.find("  SetRenderState(State=D3DRS_"), std::string::npos);
    EXPECT_NE(summary.output.find("-> ACC_FLIP returned 1"), std::string::npos);
    EXPECT_EQ(summary.output.find("=== frame 2"), std::string::npos);
    // Frame 9 does not exist in a five-frame trace, so the summary fails with exit code 1.
    EXPECT_EQ(Run("--trace-summary " + trace + " --frame 9").exitCode, 1);
}

TEST_F(ZothostRunTest, TraceHoldsThePlugInsMessageBoxesInTheirPlace)
{
    // Without a HAL device the plug-in says so in a message box while making view 0.
    const std::string trace = Out("trace.jsonl");
    // The nohal profile makes the plug-in show a message box.
    ASSERT_EQ(Run("--profile nohal --frames 1 --size 16x16 --out " + Out() + " --trace " + trace).exitCode, 0);
    std::ifstream file(trace);
    std::string line;
    // Only enters update it, so it holds the name of the most recently entered call.
    std::string enclosing;  // the innermost host call entered before the box
    bool found = false;
    // Stops at the first message box.
    while (std::getline(file, line) && !found) {
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event["event"] == "enter") enclosing = event["name"];
        if (event["event"] == "messageBox") {
            found = true;
            EXPECT_FALSE(event["text"].get<std::string>().empty());
            // Depth 1: inside one host call, ACC_MAKEVIEW.
            EXPECT_EQ(event["depth"], 1);
            EXPECT_EQ(enclosing, "ACC_MAKEVIEW");
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(ZothostRunTest, TraceSummaryReadsOddLinesSafely)
{
    // Every line is a JSON object, some with fields of the wrong type or out of range; the summary
    // must get through them all and exit 0.
    const std::string odd = Write("odd.jsonl", "{\"event\":5}\n"
                                               "{\"event\":\"d3d\",\"args\":7,\"indices\":\"x\",\"result\":[1]}\n"
                                               "{\"event\":\"frame\",\"frame\":\"x\",\"depth\":-4}\n"
                                               "{\"event\":\"enter\",\"depth\":1e300}\n"
                                               "{\"event\":\"leave\"}\n");
    const RunResult result = Run("--trace-summary " + odd);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    struct Case {
        const char* name;
        std::string text;
        const char* want;
    };
    const Case cases[] = {
        {"NotAnObject", "[1,2]\n", "line 1 is not a trace event"},
        {"NotJson", "{\"event\":\"frame\"}\n{oops\n", "line 2 is not a trace event"},
        {"TooLong", "{\"event\":\"" + std::string(5000, 'x') + "\"}\n", "line 1 is longer than 1000 bytes"},
    };
    for (const Case& c : cases) {
        // --max-input-size also sets the longest line the summary accepts, here 1000 bytes, so the
        // 5000-byte line is refused.
        const RunResult bad = Run("--trace-summary " + Write("bad.jsonl", c.text) + " --max-input-size 1000");
        EXPECT_EQ(bad.exitCode, 1) << c.name;
        EXPECT_NE(bad.output.find(c.want), std::string::npos) << c.name << ": " << bad.output.substr(0, 300);
    }
}

}  // namespace
