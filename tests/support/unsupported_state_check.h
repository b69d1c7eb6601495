// A GoogleTest listener that fails every test which leaves the Direct3D 9
// stand-in's list of unsupported states non-empty, then clears the list.
#pragma once

#include <gtest/gtest.h>

class UnsupportedStateCheck : public testing::EmptyTestEventListener {
public:
    // Runs after the test's own teardown, while the test can still fail.
    void OnTestEnd(const testing::TestInfo& test) override;
};
