// DrawBuffers: the device's index and vertex buffers and the system-memory
// vertex batch they are filled from. The plug-in creates and releases them
// with view 0's device; the rasteriser fills and draws the batch.
#pragma once

#include "raster/tl_vertex.h"

#include <d3d9.h>

#include <cstdint>

// The device's index and vertex buffers and the system-memory vertex batch.
// The batch is usable only when BatchReady() says so: making view 0 either
// creates all of it or leaves none of it, so the rasteriser never writes into
// a missing array or draws from a missing buffer.
struct DrawBuffers {
    uint32_t indexCapacity;                // triangles covered by indexBuffer; 0 without one
    IDirect3DIndexBuffer9* indexBuffer;    // identity indices 0 .. 3N-1, 16-bit, managed pool
    uint32_t vertexCapacity;               // vertices of vertexBuffer (3N); 0 without one
    IDirect3DVertexBuffer9* vertexBuffer;  // 3N x 32 bytes, FVF 0x1C4, default pool
    uint32_t fvf;                          // 0x1C4 once vertexBuffer exists
    uint32_t stride;                       // 32 once vertexBuffer exists
    int32_t triangleCount;                 // triangles waiting in the batch
    int32_t vertexCount;                   // 3 x triangleCount
    int32_t capacity;                      // N, from tagZOT batchTriangles
    TLVertex* vertices;                    // 3N vertices, GlobalAlloc'd zero-filled
};
static_assert(sizeof(void*) != 4 || sizeof(DrawBuffers) == 40, "DrawBuffers size");

// True when the batch array and both device buffers exist.
inline bool BatchReady(const DrawBuffers& buffers)
{
    return buffers.vertices != nullptr && buffers.capacity > 0 && buffers.indexCapacity != 0 &&
           buffers.vertexCapacity != 0;
}

// Largest batch the 16-bit indices allow: 3N - 1 <= 65535.
inline constexpr int kMaxBatchTriangles = 21845;
