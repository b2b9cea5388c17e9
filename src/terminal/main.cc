#include "platform/real_seams.h"
#include "terminal/program_entry.h"

int main(int argc, char** argv) {
  use_real_seams();
  return run_vok(argc, argv);
}
