// A directory of the fuzzer's own for the files its target writes: made and entered as the
// fuzzer starts, removed with what it holds as the fuzzer ends.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fuzzref {

inline bool enterScratchDirectory(const char* prefix) {
  static std::string made;
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) return false;
  made = tmpl;
  std::atexit([] {
    if (DIR* d = opendir(made.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") unlink((made + "/" + n).c_str());
      }
      closedir(d);
    }
    rmdir(made.c_str());
  });
  return true;
}

}  // namespace fuzzref
