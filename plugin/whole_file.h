// Reading a whole file into memory through the Win32 file calls.
#pragma once

#include <cstdint>
#include <memory>

// A file's bytes followed by one 0 byte; `size` excludes that byte. A null
// `bytes` (size 0) when the file could not be opened or read.
struct WholeFile {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};

// Reads all of `fileName`. A read that delivers fewer bytes than the file's
// size yields only the bytes delivered, so nothing after them is ever taken
// for file data.
WholeFile ReadWholeFile(const char* fileName);
