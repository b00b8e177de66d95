#pragma once
// Runs talverne-cli in process and loads the designs it writes.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/design_state.h"
#include "files/design_file.h"
#include "platform/files.h"

namespace talverne {

struct CliRun {
  int rc = -1;
  std::string out, err;
};

inline CliRun RunCliWith(FileSystem& files, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  CliRun r;
  r.rc = RunCli(args, files, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The design in a file the cli wrote, as File > Open applies it.
inline std::unique_ptr<DesignState> LoadWritten(FileSystem& files, const std::string& path) {
  auto d = std::make_unique<DesignState>();
  ResetDesign(*d);
  std::string bytes, reason;
  DesignFileRecord r;
  if (!files.ReadFile(path, &bytes, &reason) || DecodeDesignRecord(bytes, &r) != RecordResult::Ok) {
    ADD_FAILURE() << path << " is no design file " << reason;
    return d;
  }
  ApplyRecordToDesign(r, *d);
  return d;
}

}  // namespace talverne
