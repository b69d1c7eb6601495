// zothost --trace FILE: everything the plug-in does, one JSON object a line,
// in the order it happens: the host's calls into the plug-in and the
// plug-in's callbacks (enter and leave), every Direct3D call with its
// arguments by parameter name and its result, index-buffer contents at
// Unlock, message boxes, INI writes and frame boundaries. The format is
// documented in host/TRACE.md.
#pragma once

#include "host/zot_host.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

class TraceWriter : public HostEventSink {
public:
    TraceWriter() = default;
    ~TraceWriter() override;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // Creates `path` and starts listening to the stand-ins (recording calls);
    // false with a message when the file cannot be created.
    bool Open(const std::string& path, std::string* error);
    // Stops listening and closes the file; false when a write failed.
    bool Close();

    void Enter(const char* kind, const char* name, const nlohmann::ordered_json& args) override;
    void Leave(const char* kind, const char* name, int result) override;
    // {"event": "frame", "frame": N} before a frame's calls.
    void FrameBegin(int frame);
    // {"event": "frameEnd", "frame": N, "file": PATH} after it was saved.
    void FrameEnd(int frame, const std::string& file);
    // Any other line of the host's own, e.g. {"event": "deviceLoss", ...}.
    void Note(nlohmann::ordered_json object);

private:
    void Write(nlohmann::ordered_json object);

    std::FILE* m_file = nullptr;
    uint64_t m_sequence = 0;
    int m_depth = 0;  // calls into the plug-in (and callbacks) now running
    bool m_failed = false;
};

// zothost --trace-summary FILE: prints the events of `frame` (-1: all) of a
// trace readably to `out`, one line each, indented by nesting. False with a
// message for a file that cannot be read, a line longer than `maxLineBytes`
// or a line that is not a trace event. A last line that is cut (no newline
// after it and not a whole event) ends the summary with a message in *warning.
bool PrintTraceSummary(const std::string& path, int frame, std::FILE* out, std::string* error, uint64_t maxLineBytes,
                       std::string* warning);
