/*
 * Writes the trace, one JSON object per line, and reads a trace back as a readable summary. Open
 * installs two observers: one for each recorded Direct3D call, and one for message boxes and INI
 * writes. Their lines, the host's Enter and Leave lines and the frame marks all go through Write,
 * which adds a running sequence number and the current nesting depth. PrintTraceSummary parses
 * each line, can keep one frame only, and prints each line through SummaryLine, indented by depth.
 */
#include "host/trace_writer.h"

#include "host/input_file.h"
#include "host/trace_names.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// 24 bytes hold "0x", at most 16 hex digits of a 64-bit address and the terminator.
std::string HexAddress(const void* pointer)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}

// Index-buffer bytes as 16-bit little-endian indices (the plug-in's format).
nlohmann::ordered_json Indices16(const std::vector<uint8_t>& bytes)
{
    nlohmann::ordered_json indices = nlohmann::ordered_json::array();
    // Each pair is low byte then high byte: bytes 0x34, 0x12 give 0x1234 (4660). An odd trailing
    // byte has no partner and is left out, and no bytes give an empty array.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) indices.push_back(bytes[i] | (bytes[i + 1] << 8));
    return indices;
}

}  // namespace

TraceWriter::~TraceWriter()
{
    // The observers installed by Open capture this pointer, so they must be removed before the
    // writer goes away.
    Close();
}

bool TraceWriter::Open(const std::string& path, std::string* error)
{
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        *error = "cannot create the trace " + path + ": " + std::strerror(errno);
        return false;
    }
    D3DStandInSetCallObserver([this](const D3DStandInCall& call) {
        nlohmann::ordered_json line = {{"event", "d3d"},
                                       {"method", call.method},
                                       {"args", TraceArguments(call)},
                                       {"result", TraceResult(call)},
                                       {"text", call.text}};
        if (!call.data.empty()) line["indices"] = Indices16(call.data);
        Write(std::move(line));
    });
    StandInSetEventObserver([this](const StandInEvent& event) {
        if (event.kind == StandInEvent::Kind::MessageBox) {
            Write({{"event", "messageBox"},
                   {"owner", HexAddress(event.box.owner)},
                   {"text", event.box.text},
                   {"caption", event.box.caption},
                   {"style", event.box.style}});
        } else {
            Write({{"event", "iniWrite"},
                   {"file", event.file},
                   {"section", event.section},
                   {"key", event.hasKey ? nlohmann::ordered_json(event.key) : nlohmann::ordered_json(nullptr)},
                   {"value", event.hasValue ? nlohmann::ordered_json(event.value) : nlohmann::ordered_json(nullptr)},
                   {"result", event.result}});
        }
    });
    // The recorded-call log is emptied before recording starts, so it holds only calls made while
    // tracing.
    D3DStandInClearCalls();
    D3DStandInRecordCalls(true);
    return true;
}

bool TraceWriter::Close()
{
    // Without an open file (never opened, or already closed) this only reports whether an earlier
    // write failed.
    if (!m_file) return !m_failed;
    // The observers go first, so no call or event can reach Write while the file is being closed.
    D3DStandInSetCallObserver(nullptr);
    StandInSetEventObserver(nullptr);
    D3DStandInRecordCalls(false);
    D3DStandInClearCalls();
    // A failing fclose counts as a failed write, because buffered lines may not have reached the
    // file.
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

void TraceWriter::Write(nlohmann::ordered_json object)
{
    if (!m_file) return;
    object["seq"] = m_sequence++;
    object["depth"] = m_depth;
    // Texts from the plug-in may hold any bytes: invalid UTF-8 is replaced, never thrown.
    const std::string line = object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (std::fputs(line.c_str(), m_file) < 0 || std::fputc('\n', m_file) == EOF) m_failed = true;
}

void TraceWriter::Enter(const char* kind, const char* name, const nlohmann::ordered_json& args)
{
    Write({{"event", "enter"}, {"kind", kind}, {"name", name}, {"args", args}});
    // Enter raises the depth after its line and Leave lowers it before its own. A host call at
    // depth 0 therefore writes its enter line at depth 0, a callback inside it gets depth 1, and
    // its leave line is again at depth 0.
    ++m_depth;
}

void TraceWriter::Leave(const char* kind, const char* name, int result)
{
    --m_depth;
    Write({{"event", "leave"}, {"kind", kind}, {"name", name}, {"result", result}});
}

void TraceWriter::FrameBegin(int frame)
{
    Write({{"event", "frame"}, {"frame", frame}});
}

void TraceWriter::FrameEnd(int frame, const std::string& file)
{
    Write({{"event", "frameEnd"}, {"frame", frame}, {"file", file}});
    // Each frame's lines reach the file at its end: a run stopped later leaves whole frames.
    if (m_file && std::fflush(m_file) != 0) m_failed = true;
    // The trace has them all; the stand-in's own log need not grow with the run.
    D3DStandInClearCalls();
}

void TraceWriter::Note(nlohmann::ordered_json object)
{
    Write(std::move(object));
}

namespace {

// A two-key {"name", "value"} object shows as its name: {"name": "D3DPT_TRIANGLELIST", "value": 4}
// gives D3DPT_TRIANGLELIST, and an empty name gives the value's JSON (4). Anything else is dumped
// on one line with invalid UTF-8 replaced.
std::string Compact(const nlohmann::ordered_json& value)
{
    if (value.is_object() && value.size() == 2 && value.contains("name") && value.contains("value") &&
        value["name"].is_string()) {
        const std::string name = value["name"].get<std::string>();
        return name.empty() ? value["value"].dump() : name;
    }
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Arguments(const nlohmann::ordered_json& args)
{
    // Keys come out in the order they were stored: {"view": 1, "slot": 2} gives "view=1, slot=2".
    // A non-object gives an empty string.
    std::string text;
    if (!args.is_object()) return text;
    for (auto it = args.begin(); it != args.end(); ++it)
        text += (text.empty() ? "" : ", ") + it.key() + "=" + Compact(it.value());
    return text;
}

// Safe reads of a trace line that may come from anywhere: a missing key is
// null, a field of another type than expected is shown as its JSON text.
const nlohmann::ordered_json& Field(const nlohmann::ordered_json& event, const char* key)
{
    static const nlohmann::ordered_json kNull;
    const auto found = event.find(key);
    return found == event.end() ? kNull : *found;
}

std::string Text(const nlohmann::ordered_json& event, const char* key)
{
    const nlohmann::ordered_json& value = Field(event, key);
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? "" : Compact(value);
}

std::string SummaryLine(const nlohmann::ordered_json& event)
{
    const std::string type = Text(event, "event");
    if (type == "d3d") {
        std::string method = Text(event, "method");
        const size_t colon = method.find("::");
        if (colon != std::string::npos) method = method.substr(colon + 2);
        std::string line = method + "(" + Arguments(Field(event, "args")) + ") -> " + Compact(Field(event, "result"));
        const nlohmann::ordered_json& indices = Field(event, "indices");
        if (indices.is_array()) {
            // At most 12 indices are shown: 20 indices print "indices[20]:", the first 12, then "
            // ...".
            line += "  indices[" + std::to_string(indices.size()) + "]:";
            for (size_t i = 0; i < indices.size() && i < 12; ++i) line += " " + Compact(indices[i]);
            if (indices.size() > 12) line += " ...";
        }
        return line;
    }
    if (type == "enter") return Text(event, "name") + " " + Arguments(Field(event, "args"));
    if (type == "leave") return "-> " + Text(event, "name") + " returned " + Compact(Field(event, "result"));
    if (type == "messageBox") return "MessageBox [" + Text(event, "caption") + "] " + Text(event, "text");
    if (type == "iniWrite")
        return "INI write [" + Text(event, "section") + "] " + Compact(Field(event, "key")) + " = " +
               Compact(Field(event, "value")) + " in " + Text(event, "file");
    if (type == "frame") return "=== frame " + Compact(Field(event, "frame"));
    if (type == "frameEnd") return "=== end of frame " + Compact(Field(event, "frame")) + ": " + Text(event, "file");
    return Compact(event);
}

}  // namespace

bool PrintTraceSummary(const std::string& path, int frame, std::FILE* out, std::string* error, uint64_t maxLineBytes,
                       std::string* warning)
{
    // A trace may be any length; each of its lines must be within the limit.
    std::FILE* opened = OpenInputFile(path, UINT64_MAX, error);
    if (!opened) return false;
    InputLines lines(opened, UINT64_MAX);
    // The limit is clamped so it fits size_t, also where size_t is narrower than 64 bits.
    const size_t maxLine = static_cast<size_t>(std::min<uint64_t>(maxLineBytes, SIZE_MAX - 1));
    std::string line;
    int number = 0;
    int current = -1;  // the frame being read; -1 before the first
    // With no frame asked for, found starts true, so an empty trace summarises to nothing without
    // an error.
    bool found = frame < 0;
    while (lines.Next(maxLine, &line)) {
        ++number;
        if (line.size() > maxLine) {
            *error =
                path + ": line " + std::to_string(number) + " is longer than " + std::to_string(maxLine) + " bytes";
            return false;
        }
        const nlohmann::ordered_json event = nlohmann::ordered_json::parse(line, nullptr, false);
        if (event.is_discarded() && lines.LastLineUnterminated()) {
            // A run stopped while writing its trace leaves a cut last line: the rest is whole.
            *warning = path + ": line " + std::to_string(number) + " is cut short (the run was stopped); " +
                       "summarised up to line " + std::to_string(number - 1);
            break;
        }
        // A line that is not JSON, not an object or has no "event" key fails the whole summary,
        // unless it was the cut last line handled just above.
        if (event.is_discarded() || !event.is_object() || !event.contains("event")) {
            *error = path + ": line " + std::to_string(number) + " is not a trace event: " + QuoteStart(line);
            return false;
        }
        const nlohmann::ordered_json& kind = Field(event, "event");
        const nlohmann::ordered_json& number = Field(event, "frame");
        // Only a frame line with an integer frame number moves the current frame. That line then
        // passes the filter itself, so a chosen frame's output starts with its "=== frame" header.
        if (kind == "frame" && number.is_number_integer()) current = number.get<int>();
        // Lines before the first frame line keep current at -1 and are skipped whenever a frame is
        // asked for.
        if (frame >= 0 && current != frame) continue;
        found = true;
        const nlohmann::ordered_json& nesting = Field(event, "depth");
        const int depth = nesting.is_number_integer() ? nesting.get<int>() : 0;
        // Two spaces per level: depth 3 indents by 6. A depth below 1 or above 39 gets no indent.
        std::fprintf(out, "%*s%s\n", 2 * (depth > 0 && depth < 40 ? depth : 0), "", SummaryLine(event).c_str());
        // A chosen frame ends at its frameEnd line, and later lines are not read.
        if (frame >= 0 && kind == "frameEnd") break;
    }
    if (lines.Failed()) {
        *error = "cannot read the trace " + path;
        return false;
    }
    if (!found) {
        *error = path + " has no frame " + std::to_string(frame);
        return false;
    }
    return true;
}
