// GUI entry: hands the command line to the start-up routine.
#include "lib/startup.h"

int main(int argc, char** argv) {
  vcc::lib::run({argv + 1, argv + argc});
}
