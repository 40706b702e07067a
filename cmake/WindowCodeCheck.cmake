# The Windows lane cannot build the window code: no Qt for Windows is packaged here, so nothing
# can be linked. What it can do is compile every translation unit of the window code (ui/,
# onboarding/, app/gui/, sub-folders included) with mingw-w64 against Debian's Qt headers, syntax
# only, under the lane's own settings, twice: with spdlog as the compiled library the lane uses and
# header-only as many Windows set-ups use it (then <windows.h> and its macros reach every file that
# logs). An error fails the build. New files are found at the next build.
#
# nw_add_window_code_check() adds the target window_code_check to ALL; once every file passed, the
# list of checked files is in window-code-check.txt in the build folder.
function(nw_add_window_code_check)
  file(GLOB qt_candidates /usr/include/*/qt6 /usr/include/qt6)
  find_path(NW_HOST_QT_HEADERS QtWidgets/QWidget PATHS ${qt_candidates} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT NW_HOST_QT_HEADERS)
    message(FATAL_ERROR "window code check: Debian's Qt headers (qt6-base-dev) were not found")
  endif()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/ui/*.cpp ${PROJECT_SOURCE_DIR}/onboarding/*.cpp ${PROJECT_SOURCE_DIR}/app/gui/*.cpp)
  list(SORT sources)

  get_target_property(lane_definitions nw_platform_deps INTERFACE_COMPILE_DEFINITIONS)
  list(TRANSFORM lane_definitions PREPEND -D)
  set(flags -std=c++20 -fsyntax-only ${lane_definitions} -DFMT_HEADER_ONLY
    -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB
    -I${PROJECT_SOURCE_DIR}
    -isystem ${CMAKE_BINARY_DIR}/host-headers
    -isystem ${NW_HOST_QT_HEADERS} -isystem ${NW_HOST_QT_HEADERS}/QtCore
    -isystem ${NW_HOST_QT_HEADERS}/QtGui -isystem ${NW_HOST_QT_HEADERS}/QtWidgets)

  set(stamps)
  set(listing "")
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    string(MAKE_C_IDENTIFIER ${rel} id)
    foreach(variant compiled header-only)
      if(variant STREQUAL compiled)
        set(spdlog_mode -DSPDLOG_COMPILED_LIB)
      else()
        set(spdlog_mode -DSPDLOG_HEADER_ONLY)
      endif()
      set(stamp ${CMAKE_BINARY_DIR}/window-code-check/${id}.${variant}.stamp)
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${spdlog_mode} -MD -MF ${stamp}.d -MT ${stamp} ${src}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${src}
        DEPFILE ${stamp}.d
        COMMENT "Window code for Windows (syntax only, spdlog ${variant}): ${rel}"
        VERBATIM)
      list(APPEND stamps ${stamp})
    endforeach()
    string(APPEND listing "${rel}\n")
  endforeach()
  list(LENGTH sources count)
  string(CONCAT summary "Window code for Windows: ${count} translation units of ui/, onboarding/ and app/gui/ compiled "
    "with mingw-w64, syntax only, with spdlog compiled and header-only; not linked: no Qt for Windows is "
    "packaged here.\n${listing}")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/window-code-check)
  file(WRITE ${CMAKE_BINARY_DIR}/window-code-check/summary.txt "${summary}")
  # The summary is put in place only when every file passed.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/window-code-check.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/window-code-check/summary.txt
      ${CMAKE_BINARY_DIR}/window-code-check.txt
    DEPENDS ${stamps} ${CMAKE_BINARY_DIR}/window-code-check/summary.txt
    VERBATIM)
  message(STATUS "Window code check: ${count} translation units, syntax only; not linked (no Qt for Windows "
    "is packaged here)")
  add_custom_target(window_code_check ALL DEPENDS ${CMAKE_BINARY_DIR}/window-code-check.txt)
endfunction()
