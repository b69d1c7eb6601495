/*
 * Holds at most one observer function behind a mutex, replaced as a whole by
 * StandInSetEventObserver and handed each event by NotifyStandInEvent.
 */
#include "event_observer.h"

#include <mutex>
#include <utility>

namespace {

struct Observer {
    std::mutex lock;
    std::function<void(const StandInEvent&)> function;
};

Observer& TheObserver()
{
    static Observer* observer = new Observer;  // outlives static destructors that may still write
    return *observer;
}

}  // namespace

void StandInSetEventObserver(std::function<void(const StandInEvent&)> observer)
{
    Observer& the = TheObserver();
    std::lock_guard<std::mutex> guard(the.lock);
    the.function = std::move(observer);
}

void NotifyStandInEvent(const StandInEvent& event)
{
    std::function<void(const StandInEvent&)> function;
    {
        Observer& the = TheObserver();
        std::lock_guard<std::mutex> guard(the.lock);
        // The function is copied under the lock and called outside it. The observer may then
        // install a new observer or raise events itself without deadlocking, and a replacement
        // made meanwhile does not destroy the copy that is running.
        function = the.function;
    }
    if (function) function(event);
}
