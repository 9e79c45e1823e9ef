# Project helpers. Every folder declares its own targets with these.

# avs_test_needs(LABEL targets...): the programs the tests with that label run. Each label gets a
# target tests_<label> that builds only them (the sanitizer builds run some labels only).
function(avs_test_needs label)
  set_property(GLOBAL APPEND PROPERTY AVS_TEST_NEEDS_${label} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY AVS_TEST_LABELS ${label})
endfunction()

# Declares tests_<label> for every label; called once, after every folder.
function(avs_label_targets)
  get_property(labels GLOBAL PROPERTY AVS_TEST_LABELS)
  list(REMOVE_DUPLICATES labels)
  foreach(label ${labels})
    get_property(needs GLOBAL PROPERTY AVS_TEST_NEEDS_${label})
    add_custom_target(tests_${label})
    add_dependencies(tests_${label} ${needs})
    # Tests over the sample catalogue skip when it is missing: every label has it.
    if(TARGET sample_catalogue)
      add_dependencies(tests_${label} sample_catalogue)
    endif()
  endforeach()
endfunction()

# Under AddressSanitizer the test programs' own sources build without optimisation (the libraries
# they test keep the build's -O1): that halves the compile of the largest, and the sanitizers check
# unoptimised code as closely.
set(AVS_TEST_OPTIMIZE)
if(AVS_SANITIZE)
  set(AVS_TEST_OPTIMIZE -O0)
endif()

# The libraries' precompiled header (GCC only): the standard, glm and JSON headers that most sources
# read, about a tenth of a source's compile. Its owner is a library of its own, so that it is built
# with the libraries' flags (-fPIC). Sources built without fused multiply-adds (-ffp-contract=off)
# keep reading the headers themselves. -fpch-preprocess lets ccache cache the sources that use it.
# The test programs' headers start from the same list (tests/CMakeLists.txt).
set(AVS_PCH_HEADERS
  <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <sstream>
  <string> <unordered_map> <variant> <vector> <glm/glm.hpp> <glm/gtc/quaternion.hpp>
  <nlohmann/json.hpp>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(AVS_PCH_OPTIONS -fpch-preprocess)
  add_library(avs_library_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/LibraryPch.cpp)
  target_link_libraries(avs_library_pch PRIVATE nlohmann_json::nlohmann_json glm::glm)
  target_precompile_headers(avs_library_pch PRIVATE ${AVS_PCH_HEADERS})
  target_compile_options(avs_library_pch PRIVATE ${AVS_PCH_OPTIONS})
endif()

# avs_library(NAME SOURCES ... DEPS ...): a static library; includes are rooted at the project folder.
function(avs_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(TARGET avs_library_pch AND NOT name STREQUAL "engine_springbone")
    target_precompile_headers(${name} REUSE_FROM avs_library_pch)
    target_compile_options(${name} PRIVATE ${AVS_PCH_OPTIONS})
  endif()
  if(name MATCHES "^engine_")
    set_property(GLOBAL APPEND PROPERTY AVS_ENGINE_LIBS ${name})
  endif()
endfunction()

# avs_test(NAME LABEL label SOURCES ... DEPS ...): a GoogleTest program, each test a CTest test.
# With GCC every test program takes the headers most test sources read precompiled
# (tests/CMakeLists.txt): the catalogue fixture's programs avs_scene_test_pch's, the others
# avs_test_pch's.
function(avs_test name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock avs_test_main)
  set(pch avs_test_pch)
  if(avs_catalogue_fixture IN_LIST A_DEPS AND TARGET avs_scene_test_pch)
    set(pch avs_scene_test_pch)
  endif()
  if(TARGET ${pch})
    target_precompile_headers(${name} REUSE_FROM ${pch})
    target_compile_options(${name} PRIVATE ${AVS_PCH_OPTIONS})
  endif()
  target_compile_options(${name} PRIVATE ${AVS_TEST_OPTIMIZE})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS ${A_LABEL} ENVIRONMENT "AVS_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      ENVIRONMENT_MODIFICATION "AVS_BINARY_DIR=set:${PROJECT_BINARY_DIR}"
    DISCOVERY_TIMEOUT 120)
  avs_test_needs(${A_LABEL} ${name})
endfunction()

# avs_fuzz(NAME SOURCES ... DEPS ... CORPUS dir): a fuzz target (LLVMFuzzerTestOneInput). Without
# libFuzzer it links a replay driver that runs the corpus plus bounded random mutations; that run is
# a CTest test with label "fuzz".
function(avs_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(AVS_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE avs_fuzz_replay)
    add_test(NAME ${name} COMMAND ${name} ${A_CORPUS})
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
    avs_test_needs(fuzz ${name})
  endif()
endfunction()

# avs_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program.
function(avs_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark avs_bench_support)
endfunction()
