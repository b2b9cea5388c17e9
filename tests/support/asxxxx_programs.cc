#include "support/asxxxx_programs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

std::string run_in(const std::string& folder, const std::string& command) {
  std::string line = "cd '" + folder + "' && ( " + command + " ) > tool.out 2>&1";
  if (std::system(line.c_str()) == 0) return "";
  std::ifstream out(folder + "/tool.out");
  std::string said((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  return command +
         " failed (sdas6808 and sdld6808 come with sdcc: scripts/install-deps test): " + said;
}

std::string assemble_demo_program(const std::string& folder) {
  return run_in(folder, "cp '" VOK_SOURCE_DIR
                        "/examples/t.asm' . && sdas6808 -c -los t.asm &&"
                        " sdld6808 -n -u -s t.s19 t.rel");
}

std::string assemble_linked_programs(const std::string& folder) {
  return run_in(folder, "cp '" VOK_SOURCE_DIR
                        "/tests/fixtures/linked/'*.asm . &&"
                        " sdas6808 -c -los reloc.asm &&"
                        " sdld6808 -n -m -u -s -b CODE=0x0300 reloc.s19 reloc.rel &&"
                        " sdas6808 -c -los m1.asm && sdas6808 -c -los m2.asm &&"
                        " sdld6808 -n -m -u -s -b CODE1=0x0300 -b CODE2=0x0340 prog.s19"
                        " m1.rel m2.rel");
}

std::string link_programs_with_maps(const std::string& folder, bool linked_listings,
                                    const std::string& only) {
  std::ofstream(folder + "/main.asm") << kMultiMain;
  std::ofstream(folder + "/defs.inc") << kMultiInclude;
  const struct {
    const char* program;
    const char* bases_and_modules;
  } links[] = {
      {"reloc", "-b CODE=0x0300 reloc.s19 reloc.rel"},
      {"prog", "-b CODE1=0x0300 -b CODE2=0x0340 prog.s19 m1.rel m2.rel"},
      {"both", "-b CODE=0x0300 -b DATA=0x0400 both.s19 main.rel reloc.rel"},
  };
  std::string command = "cp '" VOK_SOURCE_DIR
                        "/tests/fixtures/linked/'*.asm . && for f in"
                        " reloc m1 m2 main; do sdas6808 -c -los $f.asm || exit 1; done";
  for (const auto& link : links)
    if (only.empty() || only == link.program)
      command += std::string(" && sdld6808 -n -m -s ") + (linked_listings ? "-u " : "") +
                 link.bases_and_modules;
  return run_in(folder, command);
}

std::string assemble_multi_program(const std::string& folder) {
  std::ofstream(folder + "/main.asm") << kMultiMain;
  std::ofstream(folder + "/defs.inc") << kMultiInclude;
  return run_in(folder,
                "sdas6808 -c -los main.asm && sdld6808 -n -m -u -b CODE=0x0200"
                " -b DATA=0x0300 -s main.s19 main.rel");
}
