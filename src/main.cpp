#include "command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::Arguments args = platform::start(argc, argv);
  return sizemod::run(args.count, args.vector);
}
