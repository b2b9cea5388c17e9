// What an sdld6808 map (-m) says of a linked program's layout: the base address of
// each area ("NAME  ADDR  SIZE = ..." under an "Area  Addr" heading) and the modules
// linked, in the order the linker placed them ("Files Linked": "m1.rel  [ m1 ]").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AsxxxxMapArea {
  std::string name;
  uint32_t base = 0;
};

struct AsxxxxLinkedModule {
  std::string file;  // as the linker was given it (m1.rel)
  std::string name;  // the module's name, else the file's name without extension
};

struct AsxxxxMap {
  std::vector<AsxxxxMapArea> areas;
  std::vector<AsxxxxLinkedModule> modules;
};

// Reads the map at path, bounded; false when it is no regular file or its first line is
// not the linker's header.
bool read_asxxxx_map(const std::string& path, AsxxxxMap* map);
