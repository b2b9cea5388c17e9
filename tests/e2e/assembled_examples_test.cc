// The example program's generated files are what scripts/assemble-examples makes from
// its source with the real sdas6808 and sdld6808: the listing vok shows lines from, the
// symbol table it reads as it is, the S-records it loads.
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
                                "/examples/t.asm' examples/ && scripts/assemble-examples"),
            "");
  for (const char* name : {"t.mot", "t.sym", "t.rst"}) {
    EXPECT_EQ(root.read(std::string("examples/") + name), example_file(name))
        << name << " is not what scripts/assemble-examples makes of t.asm";
  }
}

}  // namespace
