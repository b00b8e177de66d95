#pragma once
// Print jobs: the summary report (text) and the screen hard copy (PCL bytes with a PNG of
// the same screen when the job lands in a file).

#include <string>
#include <vector>

namespace talverne {

class GraphicsDevice;

enum class PrintJobKind { Report, HardCopy };

// The screen's part in a print job that does not finish at once: it tells the user the job
// is printing and that Esc cancels it, and it keeps the program's clock (so a virtual clock
// lets a test wait out the 30 s a hanging command is given, at once).
class PrintWatch {
 public:
  virtual ~PrintWatch() = default;
  virtual void Unfinished() = 0;       // from now on the user sees "Printing ... press ESC to cancel"
  virtual bool EscWithin(int ms) = 0;  // waits at most ms for a key; true when it was Esc
  virtual void Finished() = 0;         // the job ended, whichever way (only after Unfinished)
};

struct PrintJob {
  PrintJobKind kind = PrintJobKind::Report;
  std::string bytes;                         // exactly what the printer receives
  const GraphicsDevice* screen = nullptr;    // hard copy: the screen, for the PNG beside it
  PrintWatch* watch = nullptr;               // none: the job waits by the wall clock, no Esc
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
// input (run through /bin/sh -c; a non-zero exit status is a failed job). The command never
// holds the program: it is fed as fast as it reads, and Esc or 30 s without it reading or
// ending kills it (with all it started) and fails the job.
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
  std::vector<PrintJob> jobs;  // screen and watch pointers are cleared
  bool fail = false;           // makes every job fail
};

}  // namespace talverne
