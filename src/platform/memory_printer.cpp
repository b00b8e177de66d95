// The in-memory printer of the tests; kept apart from the system printer so that tests
// using it need no PNG writer.

#include "platform/printer.h"

namespace talverne {

bool MemoryPrinter::Print(const PrintJob& job, std::string* error) {
  if (fail) {
    if (error != nullptr) *error = "printer not ready";
    return false;
  }
  PrintJob copy = job;
  copy.screen = nullptr;
  copy.watch = nullptr;
  jobs.push_back(std::move(copy));
  return true;
}

}  // namespace talverne
