#pragma once

#include "platform/session.hpp"

namespace roleta {

// Runs a script (options.script, "-" for standard input); returns the exit code.
int runScript(const LaunchOptions& options);

}  // namespace roleta
