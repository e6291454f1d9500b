#pragma once

#include <optional>

namespace wb {

// Answers the options that ask the program about itself (--help, --version) on standard output, before anything
// opens a window or needs a display. Returns the exit status when one was answered; nullopt means start as usual.
// Every other option and argument is left to the application library.
std::optional<int> answerInformationOptions(int argc, char** argv);

} // namespace wb
