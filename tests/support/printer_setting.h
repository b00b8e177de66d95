#pragma once
// Sets TALVERNE_PRINTER (the print command) for one test and restores what was there.

#include <stdlib.h>

#include <string>

namespace talverne {

class PrinterSetting {
 public:
  explicit PrinterSetting(const char* value) {
    if (const char* old = ::getenv("TALVERNE_PRINTER")) saved_ = old, hadOld_ = true;
    if (value != nullptr) ::setenv("TALVERNE_PRINTER", value, 1);
    else ::unsetenv("TALVERNE_PRINTER");
  }
  ~PrinterSetting() {
    if (hadOld_) ::setenv("TALVERNE_PRINTER", saved_.c_str(), 1);
    else ::unsetenv("TALVERNE_PRINTER");
  }

 private:
  std::string saved_;
  bool hadOld_ = false;
};

}  // namespace talverne
