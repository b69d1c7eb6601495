#include "cmdline/byte_size.h"

namespace {

// Units count in 1024s: "1K" is 1024 bytes, as file sizes are usually read.
CLI::AsSizeValue SizeValidator()
{
    return CLI::AsSizeValue(false);
}

}  // namespace

bool ParseByteSize(const std::string& text, uint64_t* bytes, std::string* error)
{
    std::string value = text;
    std::string problem;
    try {
        problem = SizeValidator()(value);
    } catch (const CLI::ValidationError& e) {  // an overflow is thrown, not returned
        problem = e.what();
    }
    uint64_t parsed = 0;
    if (problem.empty() && CLI::detail::lexical_cast(value, parsed)) {
        *bytes = parsed;
        return true;
    }
    if (error) *error = problem.empty() ? "not a size: " + text : problem;
    return false;
}

CLI::Option* AddByteSizeOption(CLI::App* app, const std::string& name, uint64_t* value, const std::string& help)
{
    return app->add_option(name, *value, help)->transform(SizeValidator().description(""))->type_name("SIZE");
}
