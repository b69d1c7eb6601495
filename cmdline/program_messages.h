// Errors as both programs print them: one line "PROGRAM: message" on
// standard error.
#pragma once

#include <string>

// Prints "program: message" and a newline to standard error.
void PrintProgramError(const std::string& program, const std::string& message);

// "program: message" without the newline, for texts that are printed elsewhere.
std::string ProgramMessage(const std::string& program, const std::string& message);
