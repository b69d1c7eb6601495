/*
 * Resolves paths inside the image corpus folder fixed at configure time and tells whether that
 * folder exists.
 */
#include "corpus.h"

#include <filesystem>

const std::string& CorpusDir()
{
    static const std::string folder = MORVELAN_CORPUS_DIR;
    return folder;
}

std::string CorpusPath(const std::string& relative)
{
    return CorpusDir() + "/" + relative;
}

bool HaveCorpus()
{
    std::error_code error;
    // The error_code overload returns false instead of throwing when the path is missing or cannot
    // be read.
    return std::filesystem::is_directory(CorpusDir(), error);
}

std::string CorpusMissing()
{
    return "corpus not found at " + CorpusDir();
}
