// Parsing a program's command line the way both programs do: usage errors as
// "PROGRAM: what went wrong" with a pointer to --help, exit status 2.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

// Makes a usage error of `app` read "program: what\nRun with --help for more
// information." on standard error.
void UsePlainUsageErrors(CLI::App* app, const std::string& program);

// Parses argv into `app`. True when the program goes on; otherwise CLI11 has
// printed the help, the version or the usage error, and *exitStatus is what
// the program returns: kExitOk after help or version, kExitUsage after an error.
bool ParseCommandLine(CLI::App* app, int argc, char** argv, int* exitStatus);
