#include "unsupported_state_check.h"

#include <d3d9_standin.h>

void UnsupportedStateCheck::OnTestEnd(const testing::TestInfo& test)
{
    const std::string states = D3DStandInDescribeUnsupportedStates();
    if (states.empty()) return;
    D3DStandInClearUnsupportedStates();
    // GoogleTest still counts the failure: the test is current until every
    // listener has seen its end, and this listener sees it before the printer.
    ADD_FAILURE() << test.test_suite_name() << "." << test.name()
                  << " drew with states the stand-in does not implement: " << states
                  << " (a test that sets one on purpose calls D3DStandInClearUnsupportedStates)";
}
