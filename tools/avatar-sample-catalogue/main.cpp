// avatar-sample-catalogue --out DIR: writes the sample catalogue (DIR/content and DIR/Android).
#include <cstdio>
#include <string>

#include "engine/log/Debug.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An unknown argument, or --out with no value after it, clears the folder and ends the loop,
    // which leads to the usage text. If --out is repeated, the last value wins.
    if (arg == "--out" && i + 1 < argc) out = argv[++i];
    else out.clear(), i = argc;
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: avatar-sample-catalogue --out DIR\n");
    return 2;
  }
  if (auto generated = avs::SampleCatalogue::Generate(out); !generated) {
    engine::Debug::LogError("avatar-sample-catalogue: " + generated.error());
    return 1;
  }
  return 0;
}
