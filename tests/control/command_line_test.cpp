// The command line of the built program: the two options and everything refused.
#include "control/command_line_checks.hpp"

namespace {

TEST(CommandLine, OptionsAndRefusedArguments) { check_command_line(DUKALO_BINARY); }

TEST(CommandLine, UnwritableAnswerIsAFileError) { check_unwritable_output(DUKALO_BINARY); }

}  // namespace
