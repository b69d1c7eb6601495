/*
 * Formats messages as "program: message" and prints them, with a newline, to standard error.
 */
#include "cmdline/program_messages.h"

#include <cstdio>

void PrintProgramError(const std::string& program, const std::string& message)
{
    std::fprintf(stderr, "%s\n", ProgramMessage(program, message).c_str());
}

std::string ProgramMessage(const std::string& program, const std::string& message)
{
    return program + ": " + message;
}
