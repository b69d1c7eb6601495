// Global memory: GMEM_FIXED blocks are plain heap blocks whose handle is their
// address, as on Windows. Live blocks are tracked so that freeing an unknown
// or already freed block fails instead of corrupting the heap.
#include <windows.h>
#include <win32_standin.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "call_faults.h"

namespace {

struct BlockTable {
    std::mutex lock;
    std::set<void*> live;
};

BlockTable& Blocks()
{
    static BlockTable* table = new BlockTable;  // outlives every static destructor that may still call in
    return *table;
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    if (CallFails("GlobalAlloc")) return nullptr;
    // Movable blocks (handles that must be locked) are never asked for here.
    if (uFlags & ~static_cast<UINT>(GMEM_ZEROINIT)) {
        std::fprintf(stderr, "GlobalAlloc: unsupported flags 0x%x\n", uFlags);
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // Windows hands out a valid block for a zero-byte request too.
    const SIZE_T size = dwBytes ? dwBytes : 1;
    void* block = (uFlags & GMEM_ZEROINIT) ? std::calloc(size, 1) : std::malloc(size);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    table.live.insert(block);
    return block;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem)
{
    NoteCall("GlobalFree");
    if (!hMem) return nullptr;
    {
        BlockTable& table = Blocks();
        std::lock_guard<std::mutex> guard(table.lock);
        if (table.live.erase(hMem) == 0) {
            // Failure returns the handle, as on Windows.
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
    }
    std::free(hMem);
    return nullptr;  // null means success
}

}  // extern "C"

int StandInLiveGlobalBlockCount()
{
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    return static_cast<int>(table.live.size());
}
