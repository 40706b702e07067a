# The libFuzzer targets (scripts/fuzz.sh runs them). The libraries they read are compiled with
# the fuzzer's coverage feedback; the targets themselves link libFuzzer's main.
foreach(lib nudgewell_platform nudgewell_core nudgewell_engine nudgewell_app)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()

function(nw_add_fuzz_target name source)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
  target_compile_options(${name} PRIVATE ${NW_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

nw_add_fuzz_target(fuzz_preferences preferences_fuzz.cpp nudgewell_engine)
nw_add_fuzz_target(fuzz_record_form record_form_fuzz.cpp nudgewell_core)
nw_add_fuzz_target(fuzz_command_line command_line_fuzz.cpp nudgewell_app)
