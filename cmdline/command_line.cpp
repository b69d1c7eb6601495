/*
 * Sets up CLI11 so that usage errors print as "program: message" with a hint to run --help, and
 * turns parse exceptions into an exit status.
 */
#include "cmdline/command_line.h"

#include "cmdline/exit_status.h"
#include "cmdline/program_messages.h"

void UsePlainUsageErrors(CLI::App* app, const std::string& program)
{
    app->failure_message([program](const CLI::App*, const CLI::Error& e) {
        return ProgramMessage(program, e.what()) + "\nRun with --help for more information.\n";
    });
}

bool ParseCommandLine(CLI::App* app, int argc, char** argv, int* exitStatus)
{
    try {
        app->parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as "errors" whose code is 0.
        *exitStatus = app->exit(e) == 0 ? kExitOk : kExitUsage;
        return false;
    }
    return true;
}
