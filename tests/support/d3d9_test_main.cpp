// The main of every test program that links the Direct3D 9 stand-in:
// GoogleTest's own, plus the check that no test draws with an unsupported state.
#include "unsupported_state_check.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Appended after the default printer, so that it sees each test's end first.
    testing::UnitTest::GetInstance()->listeners().Append(new UnsupportedStateCheck);
    return RUN_ALL_TESTS();
}
