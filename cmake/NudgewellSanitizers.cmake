# Sanitizer builds (scripts/sanitize.sh) and the fuzz targets (scripts/fuzz.sh).
#
# NUDGEWELL_SANITIZE: a list of sanitizers for every target of this build folder, e.g.
# "address;undefined" or "thread". Any report ends the program with an error, so a test that
# meets one fails.
# NUDGEWELL_FUZZ: builds the libFuzzer targets of tests/fuzz (clang only); the libraries they
# read are compiled with coverage feedback for the fuzzer.
set(NUDGEWELL_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address;undefined or thread")
option(NUDGEWELL_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(NUDGEWELL_SANITIZE)
  list(JOIN NUDGEWELL_SANITIZE "," nw_sanitizers)
  # Frame pointers and line tables keep the reports' stacks readable at a small cost.
  add_compile_options(-fsanitize=${nw_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${nw_sanitizers} -fno-sanitize-recover=all)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-gline-tables-only)
  endif()
endif()

if(NUDGEWELL_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "NUDGEWELL_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
