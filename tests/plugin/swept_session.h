// What a session of a plug-in fault sweep left behind, and the checks every
// session with a fault must pass.
#pragma once

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <gtest/gtest.h>

struct SweptSession {
    bool lastFrameDrawn = false;  // the frame after everything was drawn
    bool deviceAlive = false;     // a device existed for that frame
    bool recordsConsistent = true;
    D3DStandInPlane frame;  // the back buffer after that frame
    int errorBoxes = 0;     // Direct3D error boxes shown

    // Counts the Direct3D error boxes shown so far.
    void CountErrorBoxes()
    {
        for (const StandInMessageBox& box : StandInMessageBoxes()) {
            if (box.caption == "Microsoft DirectX9") ++errorBoxes;
        }
    }
};

// Nothing alive, no global block beyond `blocks`, at most one error box,
// consistent records, and the frame after the fault drawn when a device lives.
inline void ExpectCleanAfterFault(const SweptSession& session, int blocks)
{
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    EXPECT_EQ(StandInLiveGlobalBlockCount(), blocks);
    EXPECT_LE(session.errorBoxes, 1);
    EXPECT_TRUE(session.recordsConsistent);
    if (session.deviceAlive) {
        EXPECT_TRUE(session.lastFrameDrawn) << "the frame after the fault";
    }
}
