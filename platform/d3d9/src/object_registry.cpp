/*
 * Keeps one process-wide registry of live counts per object kind and a bounded queue of released
 * shells. ObjectCore updates the counts on construction and on Kill. Kill also queues shells, and
 * the oldest shells are deleted once the queue passes the limit.
 */
#include "object_registry.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

namespace d3d9standin {

namespace {

struct Registry {
    LiveCountsByKind live;
    // Released shells, oldest first, with the function that deletes each.
    std::deque<std::pair<const void*, void (*)(const void*)>> zombies;
    size_t zombieLimit = kDefaultZombieLimit;

    void TrimZombies()
    {
        // Works oldest first, deleting exactly the excess, so at most zombieLimit shells stay.
        while (zombies.size() > zombieLimit) {
            const auto oldest = zombies.front();
            zombies.pop_front();
            oldest.second(oldest.first);
        }
    }
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry();
    return *registry;
}

}  // namespace

void DieReleased(const char* interfaceName, const char* method)
{
    std::fprintf(stderr, "released %s used: %s\n", interfaceName, method);
    std::fflush(stderr);
    std::abort();
}

void DieUnsupported(const char* message)
{
    std::fprintf(stderr, "d3d9 stand-in: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

ObjectCore::ObjectCore(ObjectKind kind, const char* interfaceName) : m_kind(kind), m_interfaceName(interfaceName)
{
    // Part is left out, which also keeps the index within the six counters.
    if (m_kind != ObjectKind::Part) ++TheRegistry().live.counts[static_cast<int>(m_kind)];
}

ULONG ObjectCore::Decrement()
{
    // A release at a count of zero aborts instead of wrapping the count.
    if (m_count == 0) DieReleased(m_interfaceName, "Release");
    return --m_count;
}

void ObjectCore::Kill(const void* shell, void (*deleter)(const void*))
{
    // A second Kill does nothing, so each object's count drops only once.
    if (!m_alive) return;
    m_alive = false;
    m_count = 0;
    Registry& registry = TheRegistry();
    if (m_kind != ObjectKind::Part) --registry.live.counts[static_cast<int>(m_kind)];
    if (!deleter) return;
    registry.zombies.emplace_back(shell, deleter);
    registry.TrimZombies();
}

void SetZombieLimit(size_t limit)
{
    Registry& registry = TheRegistry();
    registry.zombieLimit = limit;
    registry.TrimZombies();
}

LiveCountsByKind LiveCounts()
{
    return TheRegistry().live;
}

}  // namespace d3d9standin
