// avatar-checker --self-test CATALOGUE_DIR: the catalogue asset's units against the naming patterns and
//   the built catalogue (manifest, hashes, bundle names, stray files); exits 1 on any finding.
// avatar-checker --check-content DIR: the content folder layout; exits 1 on any finding (and when no
//   folder was checked at all).
#include <cstring>
#include <iostream>

#include "tools/avatar-checker/CheckerSelfTest.h"

namespace {

int Usage() {
  std::cerr << "usage: avatar-checker --self-test CATALOGUE_DIR\n"
               "       avatar-checker --check-content DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--self-test")) return avs::CheckerSelfTest::Catalogue(argv[2], std::cout) ? 0 : 1;
  if (argc == 3 && !std::strcmp(argv[1], "--check-content")) return avs::CheckerSelfTest::Content(argv[2], std::cout) ? 0 : 1;
  return Usage();
}
