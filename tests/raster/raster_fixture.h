// Shared set-up of the rasteriser tests: the plug-in started with view 0 on a
// small stand-in window, a host record with a cell list the test fills, a few
// device textures, and helpers over the stand-in's call log.
#pragma once

#include "plugin/entry_points.h"
#include "plugin/plugin_state.h"
#include "raster/tl_vertex.h"
#include "records/host_records.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "temp_folder.h"

// A cell with corners (x, y) at depth z and perspective w, one colour for all
// corners; untextured, opaque, flags 0.
CellRecord MakeCell(double x0, double y0, double x1, double y1, double x2, double y2, double z = 10.0, double w = 1.0,
                    uint32_t rgb = 0x808080, int transparency = 0);
// A cell covering the whole kSize x kSize target (two of them cover it all).
CellRecord MakeFullCell(int half, double z, double w, uint32_t rgb, int transparency = 0);

class RasterTest : public ::testing::Test {
public:
    static constexpr int kSize = 16;  // window and view 0 are kSize x kSize

protected:
    void SetUp() override;
    void TearDown() override;

    tagZOT* Zot() { return m_zot.get(); }
    PluginState& State() { return g_pluginState; }
    // Writes the INI file, then START and ACC_MAKEVIEW 0 with `batchTriangles`;
    // afterwards tagZOT hWnd names another window than the one START took.
    void Start(int batchTriangles = 64, const std::string& ini = "");
    // A texture slot of the host holding a 2 x 2 device texture of colour
    // 0xAARRGGBB; the fixture releases it.
    tagZOTTEXTURE* MakeTexture(uint32_t argb, int blackTransparent = 0);
    // ACC_RASTER of view 0 over m_cells, recording the device calls.
    int Raster(uint32_t flags = 0);
    // The recorded device calls (IDirect3DDevice9 and the buffers).
    static std::vector<D3DStandInCall> Calls();
    // Short texts of the recorded calls that start with `prefix`.
    static std::vector<std::string> Texts(const char* prefix);
    // The primitive counts of the recorded DrawIndexedPrimitive calls.
    static std::vector<uint64_t> DrawnTriangleCounts();
    // The value of render state `state` last set before the n-th (0-based)
    // DrawIndexedPrimitive, or -1 when it was not set before it.
    static int64_t StateBeforeDraw(D3DRENDERSTATETYPE state, int draw);
    // The back buffer as 0x00RRGGBB.
    D3DStandInPlane Pixels() { return D3DStandInBackBufferPixels(State().device); }
    const TLVertex& Vertex(int index) { return State().drawBuffers.vertices[index]; }

    std::vector<CellRecord> m_cells;

private:
    HWND m_window = nullptr;               // the window START takes
    HWND m_hostWindow = nullptr;           // tagZOT hWnd once started: another handle, so owners can be told apart
    std::unique_ptr<TempFolder> m_folder;  // holds the INI file; removed at the end
    std::string m_iniPath;
    std::unique_ptr<tagZOT> m_zot;
    std::vector<std::unique_ptr<tagZOTTEXTURE>> m_textures;
};

inline DWORD FloatBits(float value)
{
    DWORD bits = 0;
    static_assert(sizeof(bits) == sizeof(value), "32-bit float");
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
