// sizemod: tells, by its exit code, whether a file's size is a whole
// multiple of a record size (0 it is, or no record size was given; 1 it is
// not; 2 an error), with fixed texts on the error stream.
#include "command_line.h"
#include "messages.h"
#include "platform/platform.h"
#include "size_check.h"

int main(int argc, char** argv) {
  const platform::Arguments args = platform::start(argc, argv);
  sizemod::use_encoding(platform::error_stream_encoding());

  static sizemod::PathBuffer path;  // static: see PathBuffer
  const sizemod::Request request = sizemod::read_command_line(args, platform::kPathRules, path);
  if (request.fault) {
    sizemod::report_fault(*request.fault);
    return sizemod::kError;
  }
  return sizemod::check_size(request.path, request.dividesize);
}
