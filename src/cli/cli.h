#pragma once
// talverne-cli: the design engine from the command line. Each subcommand loads or designs
// one record, calls the computation the windows call and prints or writes the result.

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace talverne {

inline constexpr int kCliOk = 0;
inline constexpr int kCliRefused = 1;  // the program refused the input; its message on err
inline constexpr int kCliUsage = 2;    // the command line itself could not be read

// args without the program name: SUBCOMMAND and its options. Files are read and written
// only through `files`; every output file is written whole or not at all.
int RunCli(std::span<const std::string> args, FileSystem& files, std::ostream& out, std::ostream& err);

// A decimal number with an optional SI prefix p, n, u, m, k (or K), M or G. False for
// anything else or a non-finite value.
bool ParseSiText(std::string_view text, double* value);

// A frequency in hertz: as ParseSiText, optionally followed by "Hz".
bool ParseFrequencyText(const std::string& text, double* hz);

}  // namespace talverne
