#include "pc/module.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <map>

namespace pc {
namespace {

// Where the modules are: ../lib/volumina from the program's folder, then the install prefix the
// programs were built for (a program copied elsewhere still finds an installed set).
std::string module_path(const std::string& folder, const char* name) {
  return folder + "/" + name + ".so";
}

std::string program_folder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

struct Loaded {
  void* handle = nullptr;
  std::string error;
};

Loaded load(const char* name) {
  Loaded loaded;
  const std::string places[] = {module_path(program_folder() + "/../lib/volumina", name),
                                module_path(PC_MODULE_INSTALL_DIR, name)};
  for (const std::string& place : places) {
    if (access(place.c_str(), F_OK) != 0) continue;
    loaded.handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded.handle != nullptr) return loaded;
    const char* why = dlerror();
    loaded.error = why != nullptr ? why : place + ": cannot be loaded";
    return loaded;
  }
  loaded.error = places[0] + ": no such module";
  return loaded;
}

}  // namespace

void* module_function(const char* name, const char* symbol, std::string* error) {
  static std::map<std::string, Loaded> modules;  // never unloaded: their code stays in use
  auto it = modules.find(name);
  if (it == modules.end()) it = modules.emplace(name, load(name)).first;
  if (it->second.handle == nullptr) {
    *error = it->second.error;
    return nullptr;
  }
  void* function = dlsym(it->second.handle, symbol);
  if (function == nullptr) *error = std::string(name) + ".so has no " + symbol;
  return function;
}

}  // namespace pc
