# The tests' support libraries: the platform fixture, capture log and image compare; the loopback
# HTTP/TLS test server and its certificates (for the HTTP engine's and the pool's tests); and the
# fake of the SDK's side of the data provider framework. Included by the tests and, when these are
# not built, by the benchmarks, which use the same.
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QOR_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# Test code is compiled without optimisation and with line tables only: at -O2 the code generation
# of the test bodies cost three times the rest of the build, and their full debug information a
# third of what is left; failures and stack traces keep their file and line, and the code under
# test keeps the build's own flags. Under AddressSanitizer the test code checks its memory accesses
# through the runtime's calls instead of inline code: the same checks at every access, in a tenth
# less compile time of the huge test bodies (the code under test keeps its inline checks).
set(QOR_TEST_CODE_OPTIONS -O0 -g1)
if(NOT QOR_TEST_DEBUG_INFO)
  set(QOR_TEST_CODE_OPTIONS -O0 -g0)
endif()
if(QOR_SANITIZE MATCHES "address")
  list(APPEND QOR_TEST_CODE_OPTIONS --param=asan-instrumentation-with-call-threshold=0)
endif()
add_library(qor_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PlatformFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageCompare.cpp)
target_include_directories(qor_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(qor_test_support PUBLIC pz GTest::gtest GTest::gmock)
# The headers every test program reads are parsed once, into one precompiled header they all share.
target_compile_options(qor_test_support PRIVATE ${QOR_TEST_CODE_OPTIONS})
target_precompile_headers(qor_test_support PRIVATE
  <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <cstring> <thread> <atomic> <memory> <functional>)
add_library(qor_test_http STATIC ${CMAKE_CURRENT_LIST_DIR}/HttpTestServer.cpp ${CMAKE_CURRENT_LIST_DIR}/TestPki.cpp)
target_link_libraries(qor_test_http PUBLIC qor_test_support PkgConfig::QOR_HTTPLIB)
target_compile_options(qor_test_http PRIVATE ${QOR_TEST_CODE_OPTIONS})
add_library(qor_test_dataprovider_sdk STATIC ${CMAKE_CURRENT_LIST_DIR}/FakeDataProviderSdk.cpp)
target_link_libraries(qor_test_dataprovider_sdk PUBLIC qor_test_support dataprovider)
target_compile_options(qor_test_dataprovider_sdk PRIVATE ${QOR_TEST_CODE_OPTIONS})
