# The program built from this tree with test values, for the end-to-end tests
# and the benchmarks: a nested configure that builds only the velmor target.
# Included from several folders; defines each variant once.
include_guard(GLOBAL)
include(ExternalProject)

# A port of its own per build tree, so that test runs of several trees on one
# machine do not meet.
string(MD5 tree_hash "${PROJECT_BINARY_DIR}")
string(SUBSTRING "${tree_hash}" 0 4 tree_hash)
math(EXPR default_port "20000 + 0x${tree_hash} % 20000")
set(VELMOR_TEST_CHAT_PORT ${default_port} CACHE STRING "Fixed loopback port of the test builds' chat origin")
set(VELMOR_TEST_CHAT_ORIGIN http://127.0.0.1:${VELMOR_TEST_CHAT_PORT})

# velmor_test_variant(<name> <cache arguments>...); sets <name>_program globally.
function(velmor_test_variant name)
  set(binary_dir ${PROJECT_BINARY_DIR}/variants/${name})
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${binary_dir}
    PREFIX ${PROJECT_BINARY_DIR}/variants/${name}-prefix
    CMAKE_GENERATOR Ninja
    CMAKE_CACHE_ARGS
      -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
      -DVELMOR_BUILD_TESTS:BOOL=OFF
      -DVELMOR_BUILD_BENCHMARKS:BOOL=OFF
      -DVELMOR_WARNINGS_AS_ERRORS:BOOL=${VELMOR_WARNINGS_AS_ERRORS}
      -DVELMOR_SANITIZE:BOOL=${VELMOR_SANITIZE}
      ${ARGN}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${binary_dir} --target velmor
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL TRUE
    USES_TERMINAL_BUILD ON)
  set_property(GLOBAL PROPERTY ${name}_program ${binary_dir}/bin/velmor)
endfunction()

# The navigation section of the guard tests; the initial cache script takes
# the value between double quotes.
set(test_navigation [=[{"guardedDomain":"nav.localhost","allow":["ok.nav.localhost","*.open.nav.localhost"]}]=])
string(REPLACE "\"" "\\\"" test_navigation "${test_navigation}")

# Chat origin on the loopback port, download links on https://localhost, the
# guard over nav.localhost, an update endpoint that nothing answers.
velmor_test_variant(velmor_test_build
  -DVELMOR_CHAT_ORIGIN:STRING=${VELMOR_TEST_CHAT_ORIGIN}
  -DVELMOR_SERVICE_DOMAIN:STRING=localhost
  -DVELMOR_UPDATE_ENDPOINT:STRING=https://127.0.0.1:9/latest.json
  -DVELMOR_NAVIGATION_SECTION:STRING=${test_navigation})
# An update endpoint without https: start-up fails. The build's own check
# would refuse it, so it is off.
velmor_test_variant(velmor_test_build_http_updater
  -DVELMOR_CHECK_COMPILED_VALUES:BOOL=OFF
  -DVELMOR_CHAT_ORIGIN:STRING=${VELMOR_TEST_CHAT_ORIGIN}
  -DVELMOR_UPDATE_ENDPOINT:STRING=http://127.0.0.1:9/latest.json)
