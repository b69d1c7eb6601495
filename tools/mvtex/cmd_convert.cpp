// mvtex convert: many inputs through CreateTextureFromImageMemory, in worker
// processes, each written as a DDS file; results reported in input order.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include <sys/stat.h>

#include "tools/mvtex/commands.h"
#include "tools/mvtex/convert_one.h"
#include "tools/mvtex/file_io.h"
#include "tools/mvtex/messages.h"
#include "tools/mvtex/parallel_runner.h"

namespace {

bool EndsWithSlash(const std::string& path)
{
    return !path.empty() && path.back() == '/';
}

// "photo" for "some/where/photo.png"; "stdin" for "-".
std::string StemOf(const std::string& path)
{
    if (IsStdStream(path)) return "stdin";
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    // A leading dot keeps the whole name, so ".hidden" stays ".hidden". Only the last extension
    // goes: "a.b.png" gives "a.b".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Where each input goes: OUT itself for one input and OUT.dds (or -), else
// DIR/stem.dds (the folder is made later if missing). Returns the usage error, or "".
std::string PlanOutputs(const ConvertOptions& options, std::vector<std::string>* outputs)
{
    const std::string& out = options.output;
    // The output counts as a folder if it ends in '/' or already exists as a directory.
    bool folder = EndsWithSlash(out) || IsDirectory(out);
    if (!folder) {
        if (options.inputs.size() > 1) return "-o " + out + ": several inputs need an output folder (-o DIR/)";
        // A single output must be a stream or have the .dds extension.
        if (!IsStreamOutput(out) && ExtensionOf(out) != ".dds") {
            return out + ": unsupported output format '" + ExtensionOf(out) +
                   "': convert writes DDS files (.dds, a folder DIR/, or - for standard output)";
        }
        outputs->assign(1, out);
        return "";
    }
    // Exactly one '/' joins folder and name: "out" and "out/" both give "out/photo.dds".
    std::string prefix = EndsWithSlash(out) ? out : out + "/";
    // Stems can coincide. Both "a/x.png" and "b/x.jpg" map to DIR/x.dds; OutputClashes catches
    // this.
    for (const std::string& input : options.inputs) outputs->push_back(prefix + StemOf(input) + ".dds");
    return "";
}

// The first input that claimed each output; later ones fail instead of overwriting it.
std::vector<std::string> OutputClashes(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs)
{
    // Clashes are indexed like the inputs, and an empty string means no clash.
    std::vector<std::string> clashes(outputs.size());
    std::map<std::string, size_t> owners;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (IsStdStream(outputs[i])) continue;
        // emplace keeps the first owner, so only the later duplicates get a message.
        auto found = owners.emplace(outputs[i], i);
        if (!found.second) clashes[i] = outputs[i] + ": the same output as " + inputs[found.first->second];
    }
    return clashes;
}

void ReportOutcome(const ConvertOutcome& outcome)
{
    for (const std::string& warning : outcome.warnings) ReportWarning(outcome.input, warning);
    if (!outcome.Succeeded()) ReportError(outcome.input, outcome.error);
}

}  // namespace

int RunConvert(const ConvertOptions& options)
{
    std::vector<std::string> outputs;
    std::string usage = PlanOutputs(options, &outputs);
    if (!usage.empty()) {
        ReportError("", usage);
        return kExitUsage;
    }
    const std::string& out = options.output;
    // Only a trailing-slash output is created. The second IsDirectory check accepts a folder that
    // appeared between the first check and mkdir.
    if (EndsWithSlash(out) && !IsDirectory(out) && ::mkdir(out.c_str(), 0777) != 0 && !IsDirectory(out)) {
        ReportError(out, std::string("the output folder cannot be created: ") + std::strerror(errno));
        return kExitFailed;
    }
    if (options.json && IsStdStream(options.output)) {
        ReportError("", "--json and -o - both want standard output");
        return kExitUsage;
    }
    // All tasks share these settings, built once.
    ConvertSettings settings{options.call, options.device, options.maxInput, options.inputs};
    std::vector<std::string> clashes = OutputClashes(options.inputs, outputs);
    size_t count = options.inputs.size();
    // hardware_concurrency may return 0, hence the floor of 1.
    unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());

    // A task returns its outcome as JSON text, which deliver parses back. Inputs with a clash are
    // never converted.
    auto task = [&](size_t i) {
        ConvertOutcome outcome;
        if (!clashes[i].empty()) {
            outcome.input = options.inputs[i];
            outcome.error = clashes[i];
        } else {
            outcome = ConvertOne(settings, options.inputs[i], outputs[i]);
        }
        return OutcomeToJson(outcome).dump();
    };

    // Results arrive in any order; they are reported in input order.
    std::vector<ConvertOutcome> outcomes(count);
    // arrived marks results that came out of order and wait until all earlier ones are in.
    std::vector<bool> arrived(count, false);
    size_t reported = 0;
    size_t finished = 0;
    ProgressLine progress(count);
    // Example: results arrive as 2, 0, 1. Index 2 is held. Index 0 reports 0. Index 1 then reports
    // 1 and 2.
    auto settle = [&](size_t i, ConvertOutcome outcome) {
        outcomes[i] = std::move(outcome);
        arrived[i] = true;
        ++finished;
        while (reported < count && arrived[reported]) ReportOutcome(outcomes[reported++]);
        progress.Update(finished);
    };
    auto deliver = [&](size_t i, const std::string& text) {
        ConvertOutcome outcome;
        // Parsing runs with exceptions off, so malformed text reaches OutcomeFromJson instead of
        // throwing.
        if (!OutcomeFromJson(nlohmann::json::parse(text, nullptr, false), &outcome)) {
            outcome.input = options.inputs[i];
            outcome.error = "the worker's result could not be read";
        }
        settle(i, std::move(outcome));
    };
    // A task that returned no result still gets an outcome, carrying the reason it was lost.
    auto lost = [&](size_t i, const std::string& why) {
        ConvertOutcome outcome;
        outcome.input = options.inputs[i];
        outcome.error = why;
        settle(i, std::move(outcome));
    };
    // deliver and lost both go through settle, so both kinds of result move the ordered reporting
    // and the progress line the same way.
    RunTasks(count, jobs, task, deliver, lost);

    // A single failed outcome makes the exit status kExitFailed. The JSON report is printed only
    // after every outcome is in.
    int status = kExitOk;
    nlohmann::json report = nlohmann::json::array();
    for (const ConvertOutcome& outcome : outcomes) {
        if (!outcome.Succeeded()) status = kExitFailed;
        if (options.json) report.push_back(OutcomeToJson(outcome));
    }
    if (options.json) std::printf("%s\n", report.dump(2).c_str());
    return status;
}
