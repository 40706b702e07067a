# The real program under wine, from the folder that runs as it is on a Windows machine: its
# window, icons, preferences, view, hotkeys through its keyboard hook, and how it ends. A small
# probe program reads from outside what a Windows user would see. The test drives the pointer and
# keys of the whole display, so it runs alone.
if(TARGET glidestone)
  add_executable(window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
  target_link_libraries(window_probe PRIVATE user32 gdi32)
  target_compile_options(window_probe PRIVATE ${NW_WARNINGS})
  add_test(NAME wine_glidestone
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/glidestone_wine.sh ${CMAKE_BINARY_DIR}/Nudgewell/glidestone.exe
      $<TARGET_FILE:window_probe> ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_glidestone PROPERTIES LABELS "wine;program" TIMEOUT 900 RUN_SERIAL TRUE)
endif()
