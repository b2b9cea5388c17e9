// The example programs' generated files are what scripts/assemble-examples makes from
// their sources with the real sdas6808 and sdld6808: the listings vok shows lines from,
// the symbol tables it reads as they are, the S-records it loads.
#include <string>

#include "gtest/gtest.h"
#include "support/asxxxx_programs.h"
#include "support/example_files.h"
#include "support/temp_folder.h"

namespace {

TEST(AssembledExamples, TheCommittedFilesAreTheAssemblersOutput) {
  TempFolder root;
  // The script works in the examples folder beside its own.
  ASSERT_EQ(run_in(root.path(), "mkdir scripts examples && cp '" VOK_SOURCE_DIR
                                "/scripts/assemble-examples' scripts/ && cp '" VOK_SOURCE_DIR
                                "/examples/'*.asm examples/ && scripts/assemble-examples"),
            "");
  for (const char* program : {"t", "blink", "echo", "watchdog", "spi"}) {
    for (const char* kind : {".mot", ".sym", ".rst"}) {
      std::string name = std::string(program) + kind;
      EXPECT_EQ(root.read("examples/" + name), example_file(name))
          << name << " is not what scripts/assemble-examples makes of " << program << ".asm";
    }
  }
}

}  // namespace
