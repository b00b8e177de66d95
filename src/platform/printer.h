#pragma once
// Print jobs: the summary report (text) and the screen hard copy (PCL bytes with a PNG of
// the same screen when the job lands in a file).

#include <string>
#include <vector>

namespace talverne {

class GraphicsDevice;

enum class PrintJobKind { Report, HardCopy };

struct PrintJob {
  PrintJobKind kind = PrintJobKind::Report;
  std::string bytes;                         // exactly what the printer receives
  const GraphicsDevice* screen = nullptr;    // hard copy: the screen, for the PNG beside it
};

class Printer {
 public:
  virtual ~Printer() = default;
  // False with a reason when the job could not be delivered.
  virtual bool Print(const PrintJob& job, std::string* error) = 0;
};

// Default printer: each job to a new PRN-nnn.txt / PRN-nnn.pcl (+ .png) file in the
// directory (the current one by default), numbered one past the highest PRN-nnn file
// there; or, when TALVERNE_PRINTER is set and not empty, to that command's standard
// input (run through /bin/sh -c; a non-zero exit status is a failed job).
class SystemPrinter : public Printer {
 public:
  SystemPrinter() = default;
  explicit SystemPrinter(std::string directory) : directory_(std::move(directory)) {}
  bool Print(const PrintJob& job, std::string* error) override;
  // The file the last job went to (empty after a job sent to the command).
  const std::string& LastFile() const { return lastFile_; }

 private:
  std::string directory_;
  std::string lastFile_;
};

// In-memory twin for tests.
class MemoryPrinter : public Printer {
 public:
  bool Print(const PrintJob& job, std::string* error) override;
  std::vector<PrintJob> jobs;  // screen pointers are cleared
  bool fail = false;           // makes every job fail
};

}  // namespace talverne
