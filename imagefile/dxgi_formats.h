// The DXGI formats of a DDS file's DX10 header extension that have an exact
// Direct3D 9 format, and the lookup from one to the other.
#pragma once

#include <cstdint>

#include <d3d9.h>

struct DxgiFormatRow {
    uint32_t dxgiFormat;  // DXGI_FORMAT value as stored in the file
    const char* name;     // DXGI name, for documentation and test output
    D3DFORMAT format;     // the Direct3D 9 format with the same bits and meaning
};

// The Direct3D 9 format of a DXGI format, or D3DFMT_UNKNOWN when it has none
// that the readers accept.
D3DFORMAT FindDxgiFormat(uint32_t dxgiFormat);

// The whole table, for tests and documentation; `*count` receives its length.
const DxgiFormatRow* DxgiFormatTable(uint32_t* count);
