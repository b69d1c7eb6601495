// Message boxes: nobody can press a button here, so every box is recorded for
// the tests, printed as one line to standard error and answered with IDOK.
#include "call_faults.h"
#include "event_observer.h"

#include <win32_standin.h>

#include <cstdio>
#include <mutex>

namespace {

struct MessageBoxLog {
    std::mutex lock;
    std::vector<StandInMessageBox> boxes;
};

MessageBoxLog& Log()
{
    static MessageBoxLog* log = new MessageBoxLog;  // outlives every static destructor that may still call in
    return *log;
}

}  // namespace

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    if (CallFails("MessageBoxA")) return 0;
    // Windows shows "Error" as the caption when none is given.
    const char* caption = lpCaption ? lpCaption : "Error";
    const char* text = lpText ? lpText : "";
    {
        MessageBoxLog& log = Log();
        std::lock_guard<std::mutex> guard(log.lock);
        log.boxes.push_back(StandInMessageBox{hWnd, text, caption, uType});
    }
    std::fprintf(stderr, "MessageBox [%s] %s\n", caption, text);
    std::fflush(stderr);
    StandInEvent event;
    event.kind = StandInEvent::Kind::MessageBox;
    event.box = StandInMessageBox{hWnd, text, caption, uType};
    NotifyStandInEvent(event);
    return IDOK;
}

std::vector<StandInMessageBox> StandInMessageBoxes()
{
    MessageBoxLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.boxes;
}

void StandInClearMessageBoxes()
{
    MessageBoxLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.boxes.clear();
}
