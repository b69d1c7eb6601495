// Reading inputs and writing outputs the way a careful command-line tool does:
// only regular files (or standard input) are read, never more than a limit;
// outputs appear whole or not at all and never replace an input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmdline/std_stream.h"

// Default limit on the size of one input file.
constexpr uint64_t kDefaultMaxInput = uint64_t{256} << 20;

// Reads all of `path` ("-": standard input) into *bytes. Refuses directories,
// devices and other non-regular files, and anything larger than `maxInput`
// bytes or 4 GiB - 1 (checked before reading where the size is known). On failure returns
// false with the reason in *error ("No such file or directory", "is a directory",
// "file too large: 300 MiB, the limit is 256 MiB").
bool ReadInputFile(const std::string& path, uint64_t maxInput, std::vector<uint8_t>* bytes, std::string* error);

// Writes `bytes` to `path` ("-": standard output). A regular file is written to
// a temporary file in the same folder and renamed over `path` once every byte
// is written and the file closed without error (no fsync: a crash of the
// machine is the file system's business, and syncing every output of a batch
// would cost more than the conversions); on any failure the temporary file is removed and `path` is left
// as it was. An existing non-regular output (a device, a pipe) is written in
// place. Refuses to write over any of `inputs`. False with the reason in *error.
bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, const std::vector<std::string>& inputs,
                     std::string* error);

// Makes SIGINT, SIGTERM and SIGHUP remove a temporary output file being
// written before the process ends as the signal says. Call once at start.
void RemoveTemporaryOutputOnSignals();

// True when `a` and `b` name the same existing file (same device and inode).
bool SameExistingFile(const std::string& a, const std::string& b);

// True for "-" and for existing outputs that are not files or folders (devices,
// pipes): the output format cannot come from such a name.
bool IsStreamOutput(const std::string& path);

// The message for an output that is one of `inputs`, or "" when none is.
std::string OverwriteRefusal(const std::string& output, const std::vector<std::string>& inputs);

// True when `path` is an existing directory.
bool IsDirectory(const std::string& path);

// "12 bytes", "3.5 KiB", "256 MiB": a size for messages.
std::string DescribeSize(uint64_t bytes);
