# Picks the platform folder for this build and finds the libraries of the Qt-free layers.
# Shared code never asks which system it runs on: the build decides here.
set(NW_WARNINGS -Wall -Wextra)

if(WIN32)
  set(NW_PLATFORM_DIRS win32)
  set(NW_PLATFORM_LIBS user32 shell32 ole32 uuid advapi32 gdi32)
elseif(APPLE)
  set(NW_PLATFORM_DIRS posix macos)
  set(NW_PLATFORM_LIBS)
else()
  set(NW_PLATFORM_DIRS posix x11)
  set(NW_PLATFORM_LIBS)
endif()

# nw_platform_deps: what the platform layer's OS folders link (X11, xcb; the Windows API).
# nw_core_deps: spdlog, fmt and nlohmann, used from the core layer up.
function(nw_find_layer_dependencies)
  add_library(nw_platform_deps INTERFACE)
  add_library(nw_core_deps INTERFACE)
  target_link_libraries(nw_platform_deps INTERFACE Threads::Threads ${NW_PLATFORM_LIBS})
  if(CMAKE_CROSSCOMPILING)
    # spdlog, fmt and nlohmann from the host's header folders; only those folders are put on
    # the include path. fmt is header-only; spdlog's implementation is compiled once
    # (cmake/spdlog-library.cpp) so that its <windows.h> stays out of the files that log.
    set(hdr ${CMAKE_BINARY_DIR}/host-headers)
    foreach(d spdlog fmt nlohmann)
      if(NOT EXISTS ${hdr}/${d})
        file(MAKE_DIRECTORY ${hdr})
        file(CREATE_LINK /usr/include/${d} ${hdr}/${d} SYMBOLIC)
      endif()
    endforeach()
    target_compile_definitions(nw_platform_deps INTERFACE
      UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
    add_library(nw_spdlog STATIC ${PROJECT_SOURCE_DIR}/cmake/spdlog-library.cpp)
    target_include_directories(nw_spdlog SYSTEM PUBLIC ${hdr})
    target_compile_definitions(nw_spdlog PUBLIC SPDLOG_COMPILED_LIB FMT_HEADER_ONLY)
    target_link_libraries(nw_core_deps INTERFACE nw_spdlog)
  else()
    find_package(spdlog REQUIRED)
    find_package(fmt REQUIRED)
    find_package(nlohmann_json 3.11 REQUIRED)
    target_link_libraries(nw_core_deps INTERFACE spdlog::spdlog fmt::fmt nlohmann_json::nlohmann_json)
    if(NOT APPLE AND NOT WIN32)
      find_package(X11 REQUIRED)
      find_package(PkgConfig REQUIRED)
      pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-ewmh)
      target_link_libraries(nw_platform_deps INTERFACE X11::X11 X11::Xtst X11::Xi X11::Xrandr PkgConfig::XCB)
    endif()
  endif()
endfunction()

# nw_windows_runtime_dlls(VAR): the C++ runtime DLLs that programs of a mingw-w64 build load (the
# compiler's libstdc++, libgcc and winpthread), to be copied beside them. Empty elsewhere.
function(nw_windows_runtime_dlls var)
  set(dlls)
  if(WIN32 AND MINGW)
    foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "The C++ runtime DLL ${name} of ${CMAKE_CXX_COMPILER} was not found")
      endif()
      get_filename_component(path "${path}" REALPATH)
      list(APPEND dlls "${path}")
    endforeach()
  endif()
  set(${var} "${dlls}" PARENT_SCOPE)
endfunction()
