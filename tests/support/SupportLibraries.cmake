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
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND QOR_TEST_CODE_OPTIONS "SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
  else()
    list(APPEND QOR_TEST_CODE_OPTIONS --param=asan-instrumentation-with-call-threshold=0)
  endif()
endif()
# In a build that also makes the fuzz targets, only the code under test needs the fuzzer's
# coverage counters: the test bodies, the largest code of the build, compile without them.
if(QOR_FUZZ)
  list(APPEND QOR_TEST_CODE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()
add_library(qor_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PlatformFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageCompare.cpp)
target_include_directories(qor_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(qor_test_support PUBLIC pz GTest::gtest GTest::gmock)
# The headers most test sources read (gtest, the standard library, Qt's core classes and the
# platform's basics) are parsed once, into one precompiled header the test programs share: a test
# batch otherwise spends a fifth of its compile time parsing headers. Qt's keyword macros (emit,
# signals, slots, foreach) would rewrite the tests' own names once Qt is in every source, so the
# programs that share it compile without them (QT_NO_KEYWORDS); the QML layer's programs, whose
# headers use the keywords, share a second one made with them (qor_test_pch_qml).
set(QOR_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <filesystem>
  <fstream> <functional> <limits> <list> <map> <memory> <mutex> <numeric> <random> <set> <string>
  <thread> <unordered_map> <utility> <vector>
  <QByteArray> <QHash> <QImage> <QList> <QMap> <QObject> <QString> <QStringList> <QVariant> <QVector>
  <Platform/Alloc/MemMgr.h> <Platform/IO/MemStream.h> <Platform/Math/Envelope.h>
  <Platform/STL/stl_deque.h> <Platform/STL/stl_tree.h> <Platform/STL/stl_vector.h>
  <Platform/Strings/DString.h> <Platform/Utils/Platform.h> <Platform/Utils/System.h>
  <support/CaptureLog.h> <support/PlatformFixture.h>)
target_compile_options(qor_test_support PRIVATE ${QOR_TEST_CODE_OPTIONS})
target_compile_definitions(qor_test_support PRIVATE QT_NO_KEYWORDS)
target_precompile_headers(qor_test_support PRIVATE ${QOR_TEST_PCH_HEADERS})
# (Its own object is an empty file, written at configure time, that no program links.)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qor_test_pch_qml.cpp CONTENT "\n")
add_library(qor_test_pch_qml OBJECT ${CMAKE_CURRENT_BINARY_DIR}/qor_test_pch_qml.cpp)
target_link_libraries(qor_test_pch_qml PRIVATE qor_test_support)
target_compile_options(qor_test_pch_qml PRIVATE ${QOR_TEST_CODE_OPTIONS})
target_precompile_headers(qor_test_pch_qml PRIVATE ${QOR_TEST_PCH_HEADERS})
# A test target takes the shared header (the QML one where QOR_TEST_PCH_QML is set in the caller).
function(qor_use_test_pch name)
  if(QOR_TEST_PCH_QML)
    target_precompile_headers(${name} REUSE_FROM qor_test_pch_qml)
  else()
    target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
    target_precompile_headers(${name} REUSE_FROM qor_test_support)
  endif()
endfunction()
add_library(qor_test_http STATIC ${CMAKE_CURRENT_LIST_DIR}/HttpTestServer.cpp ${CMAKE_CURRENT_LIST_DIR}/TestPki.cpp)
target_link_libraries(qor_test_http PUBLIC qor_test_support PkgConfig::QOR_HTTPLIB)
target_compile_options(qor_test_http PRIVATE ${QOR_TEST_CODE_OPTIONS})
qor_use_test_pch(qor_test_http)
add_library(qor_test_dataprovider_sdk STATIC ${CMAKE_CURRENT_LIST_DIR}/FakeDataProviderSdk.cpp)
target_link_libraries(qor_test_dataprovider_sdk PUBLIC qor_test_support dataprovider)
target_compile_options(qor_test_dataprovider_sdk PRIVATE ${QOR_TEST_CODE_OPTIONS})
qor_use_test_pch(qor_test_dataprovider_sdk)
