/*
 * Loads the picture module with dlopen, checks its interface version and resolves its three writer
 * entry points into a PictureModule. The module's path comes from QTR_PICTURES_MODULE, taken
 * relative to the running executable's folder unless it is absolute. A successful load is kept in
 * a function-local static and returned on every later call. A failed load is not remembered, so
 * each later call tries again and prints its message again.
 */
#include "tools/qtr/PictureModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#ifndef QTR_PICTURES_MODULE
#error "QTR_PICTURES_MODULE: the module's path relative to the executable's folder"
#endif

namespace qtr {
namespace {

// dlerror's text, without the module's path that it starts with.
std::string LoadError(const std::string& path) {
  const char* error = dlerror();
  std::string why = error != nullptr ? error : "unknown error";
  // For example, "PATH: cannot open shared object file" is shortened to "cannot open shared object
  // file".
  if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
  return why;
}

// Finds the entry point `name`; false, with `why` set, when the module lacks it.
template <typename Function>
bool Find(void* handle, const char* name, const std::string& path, Function& function, std::string& why) {
  // This clears any earlier error, so that a null result is explained by this dlsym's own error.
  dlerror();
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function == nullptr) why = LoadError(path);
  return function != nullptr;
}

// The module at `path`, or why it cannot be used.
std::optional<PictureModule> Load(const std::string& path, std::string& why) {
  dlerror();
  // Never closed: Qt, once loaded, stays for the life of the process.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    why = LoadError(path);
    return std::nullopt;
  }
  QtrPicturesVersionFn version = nullptr;
  if (!Find(handle, "QtrPicturesVersion", path, version, why)) return std::nullopt;
  // The version is checked before any writer is looked up, so writers with a different signature
  // are never bound.
  if (const int found = version(); found != platform::qt::PicturesVersion) {
    why = "it has version " + std::to_string(found) + " of the picture interface, this qtr needs version " +
          std::to_string(platform::qt::PicturesVersion);
    return std::nullopt;
  }
  PictureModule module;
  if (!Find(handle, "QtrPicturesWritePng", path, module.WritePng, why) ||
      !Find(handle, "QtrPicturesWriteSvg", path, module.WriteSvg, why) ||
      !Find(handle, "QtrPicturesWriteThumbnail", path, module.WriteThumbnail, why))
    return std::nullopt;
  return module;
}

}  // namespace

std::string PictureModulePath() {
  const std::filesystem::path relative(QTR_PICTURES_MODULE);
  if (relative.is_absolute()) return relative.string();
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // When /proc/self/exe cannot be read, the relative path is handed to dlopen unchanged.
  if (error) return relative.string();
  // For example, an executable in bin with "../lib/pictures.so" resolves to lib/pictures.so next
  // to bin.
  return (executable.parent_path() / relative).lexically_normal().string();
}

const PictureModule* LoadPictureModule() {
  static std::optional<PictureModule> loaded;
  if (loaded) return &*loaded;
  const std::string path = PictureModulePath();
  std::string why;
  loaded = Load(path, why);
  if (!loaded) {
    std::fprintf(stderr, "qtr: cannot load the picture module %s: %s\n", path.c_str(), why.c_str());
    return nullptr;
  }
  return &*loaded;
}

}  // namespace qtr
