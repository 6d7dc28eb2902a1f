#pragma once
// The Windows build's stand-in for the POSIX file helpers: the shared ones alone.
#include "harness/pty.hpp"
#include "harness/temp_files.hpp"
#include "harness/texts.hpp"
