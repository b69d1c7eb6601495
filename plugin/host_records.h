// The host's records, for the plug-in's code and its callers: they live in
// the records library, below the rasteriser and the plug-in.
#pragma once

#include "records/host_records.h"
