# scripts/x11-session.sh itself: sessions started at the same moment each get a server of their
# own, and one that ends takes only its own servers with it. It starts its own servers and needs
# no display, so it runs beside the other tests (no label "x11").
add_test(NAME x11_session_own_servers
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/x11_session_test.sh ${PROJECT_SOURCE_DIR}/scripts/x11-session.sh)
set_tests_properties(x11_session_own_servers PROPERTIES LABELS "scripts" TIMEOUT 300)
