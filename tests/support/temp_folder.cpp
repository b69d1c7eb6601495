/*
 * Creates a uniquely named temporary folder with mkdtemp and removes it with everything in it on
 * destruction, unless keeping was asked for and the current test has failed. Also holds whole-file
 * text helpers.
 */
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

TempFolder::TempFolder(const std::string& prefix)
{
    std::error_code error;
    const std::string base = std::filesystem::temp_directory_path(error).string();
    // When the system temporary path cannot be found, /tmp is used instead.
    std::string pattern = (error ? std::string("/tmp") : base) + "/" + prefix + "XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) m_path = name.data();
}

TempFolder::~TempFolder()
{
    if (m_path.empty() || (m_keepIfFailed && ::testing::Test::HasFailure())) return;
    std::error_code ignored;
    // Removal errors are ignored, so a folder that cannot be removed is simply left behind.
    std::filesystem::remove_all(m_path, ignored);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
