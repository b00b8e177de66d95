#pragma once
// What a window needs of the platform, handed down by reference.

#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/printer.h"
#include "platform/text_kit.h"

namespace talverne {

struct Platform {
  TextKit& kit;
  GraphicsDevice& graphics;
  Printer& printer;
  FileSystem& files;
};

}  // namespace talverne
