// Cells per second through ACC_RASTER with the stand-in device's rendering
// switched off, so that the plug-in's own work shows: triangle building,
// batching, the translucent sort and the calls it issues.
#include "plugin/entry_points.h"
#include "plugin/plugin_state.h"
#include "plugin/zot_import.h"
#include "raster/translucent_sort.h"
#include "records/host_records.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Defined here for the plug-in to call; it writes the path into the caller's buffer and returns 1.
extern "C" int WINAPI ZOT_GetProFileName(char* profileName)
{
    std::snprintf(profileName, 256, "%s", "/tmp/raster_bench_missing.ini");  // defaults only
    return 1;
}

namespace {

constexpr int kSize = 256;
constexpr int kBatchTriangles = 4096;

enum class Mix { Opaque, Translucent, Mixed };

// The plug-in started on a kSize x kSize view with `count` cells of `mix`.
class RasterFrame {
public:
    RasterFrame(int count, Mix mix)
    {
        // Both the device's and the plug-in's global state are reset, so every benchmark starts
        // from the same point.
        D3DStandInReset();
        ResetPluginStateForTesting();
        m_window = StandInCreateWindow(kSize, kSize);
        m_zot.reset(new tagZOT);
        // Zeroing the whole record first leaves every field not set below at 0.
        std::memset(static_cast<void*>(m_zot.get()), 0, sizeof(tagZOT));
        m_zot->hWnd = m_window;
        m_zot->views[0].width = kSize;
        m_zot->views[0].height = kSize;
        m_zot->batchTriangles = kBatchTriangles;
        m_zot->fogSwitch = 0.0;  // fog on: the fog tracking is part of the work
        m_zot->fogStart = 50.0;
        m_zot->fogEnd = 500.0;
        m_zot->depthNear = 1.0;
        m_zot->depthFar = 1000.0;
        // START and ACC_MAKEVIEW run with rendering still on; it is switched off only afterwards,
        // for the timed draws.
        START(m_zot.get());
        ACC_MAKEVIEW(m_zot.get(), 0);
        D3DStandInSetRendering(false);

        // A fixed seed gives every run the same cells.
        std::mt19937 random(12345);
        std::uniform_real_distribution<double> coordinate(0.0, kSize);
        std::uniform_real_distribution<double> distance(2.0, 900.0);
        m_cells.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            CellRecord& cell = m_cells[static_cast<size_t>(i)];
            std::memset(&cell, 0, sizeof(cell));
            for (int k = 0; k < 3; ++k) {
                const double w = distance(random);
                // Each corner gets a random position inside the view and one random distance in
                // [2, 900), which fills both of its last two fields.
                cell.corner[k] = CellCorner{coordinate(random), coordinate(random), w, w};
                cell.red[k] = (i * 7 + k) & 0xFF;
                cell.green[k] = (i * 13) & 0xFF;
                cell.blue[k] = (i * 29) & 0xFF;
                // Translucent and mixed runs give every cell 96; the translucent flag below
                // decides which cells are treated as translucent.
                cell.transparency[k] = mix == Mix::Opaque ? 0 : 96;
            }
            // In Mixed, odd cells are translucent; e.g. i = 3 is translucent and also gets
            // CELL_BLEND_ADD, since 3 % 7 == 3.
            const bool translucent = mix == Mix::Translucent || (mix == Mix::Mixed && i % 2 == 1);
            cell.translucent = translucent ? 1 : 0;
            // This is an assignment, so it must come before the |= of CELL_NO_FOG; i = 38 ends up
            // with both flags.
            if (mix == Mix::Mixed && i % 7 == 3) cell.flags = CELL_BLEND_ADD;
            if (i % 11 == 5) cell.flags |= CELL_NO_FOG;
        }
        // The record points into m_cells, which lives as long as this object.
        m_zot->cells = m_cells.data();
        m_zot->cellCount = count;
    }

    ~RasterFrame()
    {
        // Rendering is switched back on before the view is released and the plug-in is ended.
        D3DStandInSetRendering(true);
        ACC_RELEASEVIEW(m_zot.get(), 0);
        END(m_zot.get());
        StandInDestroyWindow(m_window);
    }

    int Draw() { return ACC_RASTER(m_zot.get(), 0, 0x00202020u); }

private:
    HWND m_window = nullptr;
    std::unique_ptr<tagZOT> m_zot;
    std::vector<CellRecord> m_cells;
};

void RunFrames(benchmark::State& state, Mix mix)
{
    const int count = static_cast<int>(state.range(0));
    RasterFrame frame(count, mix);
    // DoNotOptimize keeps each frame's result in use.
    for (auto _ : state) benchmark::DoNotOptimize(frame.Draw());
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel("cells");
}

void BM_OpaqueCells(benchmark::State& state)
{
    RunFrames(state, Mix::Opaque);
}

void BM_TranslucentCells(benchmark::State& state)
{
    RunFrames(state, Mix::Translucent);
}

void BM_MixedCells(benchmark::State& state)
{
    RunFrames(state, Mix::Mixed);
}

// The far-to-near sort alone, on a full table of random keys (with ties).
void BM_SortTranslucentTable(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::mt19937 random(99);
    std::uniform_int_distribution<int> key(0, 999);
    std::vector<int32_t> cellsIn(static_cast<size_t>(count));
    std::vector<double> keysIn(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        cellsIn[static_cast<size_t>(i)] = i;
        // 2000 keys drawn from 1000 values guarantee ties.
        keysIn[static_cast<size_t>(i)] = key(random);
    }
    std::vector<int32_t> cells(cellsIn);
    std::vector<double> keys(keysIn);
    for (auto _ : state) {
        // Restoring the unsorted copies with the clock paused gives every timed sort the same
        // input.
        state.PauseTiming();
        cells = cellsIn;
        keys = keysIn;
        state.ResumeTiming();
        SortTranslucentTable(cells.data(), keys.data(), count);
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_SortTranslucentTable)->Arg(2000);
BENCHMARK(BM_OpaqueCells)->Arg(100)->Arg(4000);
BENCHMARK(BM_TranslucentCells)->Arg(100)->Arg(2000);
BENCHMARK(BM_MixedCells)->Arg(4000);

}  // namespace

BENCHMARK_MAIN();
