// Global memory: GMEM_FIXED blocks are plain heap blocks whose handle is their
// address, as on Windows.
#include <windows.h>

#include <cstdlib>
#include <cstring>

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    // Windows hands out a valid block for a zero-byte request too.
    void* block = (uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1) : std::malloc(dwBytes ? dwBytes : 1);
    return block;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem)
{
    std::free(hMem);
    return nullptr;  // null means success
}

}  // extern "C"
