#include "terminal/loop/documentation_file.h"

#include <filesystem>
#include <system_error>

#include "installed_documentation.h"  // VOK_DOC_DIR, the prefix's share/doc/vok

namespace {

constexpr char kDocumentationName[] = "vok.doc";

bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

const char* installed_documentation_folder() { return VOK_DOC_DIR; }

std::string documentation_file(const char* installed_folder) {
  if (is_file(kDocumentationName)) return kDocumentationName;
  std::filesystem::path installed = std::filesystem::path(installed_folder) / kDocumentationName;
  if (installed_folder[0] != '\0' && is_file(installed)) return installed.string();
  return kDocumentationName;
}
