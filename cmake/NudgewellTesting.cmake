# nw_add_test(NAME n SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT ...] [TIMEOUT s])
# Builds one GoogleTest program and registers it with CTest. On the host every test case is its
# own CTest test; in the Windows cross build the program runs whole under wine and carries the
# label "wine" in addition to its own labels. Programs labelled "threads" also belong to the
# target nw_threaded_tests, which the ThreadSanitizer lane builds.
function(nw_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} nw_test_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${T_NAME} PRIVATE ${NW_WARNINGS})
  if("threads" IN_LIST T_LABELS)
    if(NOT TARGET nw_threaded_tests)
      add_custom_target(nw_threaded_tests)
    endif()
    add_dependencies(nw_threaded_tests ${T_NAME})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "wine;${T_LABELS}" TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${T_ENVIRONMENT}")
  else()
    include(GoogleTest)
    # gtest_discover_tests flattens list values in PROPERTIES, so the labels are set by a script
    # that CTest runs after discovery.
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST TEST_LIST ${T_NAME}_TESTS
      PROPERTIES TIMEOUT ${T_TIMEOUT})
    set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
    file(WRITE ${props_file}
      "foreach(t IN LISTS ${T_NAME}_TESTS)\n"
      "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${T_LABELS}\" ENVIRONMENT \"${T_ENVIRONMENT}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
  endif()
endfunction()
