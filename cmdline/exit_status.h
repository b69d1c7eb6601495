// The exit statuses of both programs: 0 everything succeeded, 1 some of the
// work failed, 2 a usage error (a bad option or argument; nothing was done).
#pragma once

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
