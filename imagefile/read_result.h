// The closed set of ways a container reader can end, and their HRESULTs.
#pragma once

#include <cstdint>

#include <windows.h>

enum class ReadResult : uint8_t {
    Ok = 0,
    Bad = 1,          // the data breaks a rule of the container or is inconsistent
    Truncated = 2,    // the data ends before what the header promises
    Unsupported = 3,  // a valid variant that this reader does not decode
    OutOfMemory = 4,  // an allocation failed
    TooLarge = 5,     // the decoded-size budget refuses the image
};

// The one place where reader results become the HRESULTs the library promises:
// Ok is 0, OutOfMemory is E_OUTOFMEMORY, every other failure (TooLarge too)
// is E_FAIL.
inline HRESULT ToHresult(ReadResult result)
{
    switch (result) {
    case ReadResult::Ok: return S_OK;
    case ReadResult::OutOfMemory: return E_OUTOFMEMORY;
    case ReadResult::Bad:
    case ReadResult::Truncated:
    case ReadResult::Unsupported:
    case ReadResult::TooLarge: break;
    }
    return E_FAIL;
}
