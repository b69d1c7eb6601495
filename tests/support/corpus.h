// The shared corpus of outside image files (../shared/corpus): where it is and
// whether it is there. A test that needs it skips when it is missing:
//   if (!HaveCorpus()) GTEST_SKIP() << CorpusMissing();
// and a configure with MORVELAN_REQUIRE_CORPUS=ON refuses to go on without it.
#pragma once

#include <string>

// The corpus folder this build was configured with.
const std::string& CorpusDir();
// CorpusDir() + "/" + relative.
std::string CorpusPath(const std::string& relative);
// True when the corpus folder exists.
bool HaveCorpus();
// The reason a skipped test gives: "corpus not found at <folder>".
std::string CorpusMissing();
