/*
 * Defines the one PluginState instance and a test reset that zeroes it.
 */
#include "plugin/plugin_state.h"

#include <cstring>

PluginState g_pluginState;

void ResetPluginStateForTesting()
{
    std::memset(&g_pluginState, 0, sizeof(g_pluginState));
}
