# qul_add_library(name DIRS dir... LINKS lib...)
# A library made of every .cpp in the given source folders. The folders are
# globbed so that a new module needs no edit here.
function(qul_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A layer without modules yet: an interface library keeps the links in place.
    add_library(${name} INTERFACE)
    if(ARG_LINKS)
      target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
endfunction()

# How many times slower everything runs in this build than in the plain one:
# the sanitizers' checks make the tests about four times slower, and their
# time limits (and the sessions' waits) are that much longer there.
if(QUL_SANITIZE)
  set(QUL_SLOWNESS 4)
else()
  set(QUL_SLOWNESS 1)
endif()

# qul_timeout(var seconds): a test's time limit of `seconds` in the plain
# build, scaled for this one.
function(qul_timeout var seconds)
  math(EXPR scaled "${seconds} * ${QUL_SLOWNESS}")
  set(${var} ${scaled} PARENT_SCOPE)
endfunction()

# qul_add_test(name DIRS testdir... LINKS lib...)
# One GoogleTest program per library. It links only that library (and what it
# links), so a test that reaches a higher layer fails to link.
function(qul_add_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set(sources ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
  set(tests)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
    list(APPEND tests ${found})
  endforeach()
  if(NOT tests)
    return()
  endif()
  list(APPEND sources ${tests})
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QUL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QUL_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  # Discovery runs under ctest, with the test environment, not at build time.
  # Each test is labelled with its binary, so that a part of the suite can be run
  # by library (ctest -L).
  qul_timeout(timeout 300)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} LABELS ${name})
endfunction()

# Qt stays inside platform/: no other source may include a Qt header, and no
# other target may be compiled with Qt's include paths.
function(qul_add_qt_boundary_check)
  foreach(target core editing files formats language commands dialogs shell quillane qtool)
    if(TARGET ${target})
      get_target_property(dirs ${target} INCLUDE_DIRECTORIES)
      get_target_property(idirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(d IN LISTS dirs idirs)
        if(d MATCHES "[Qq]t6")
          message(FATAL_ERROR "${target} is compiled with Qt's include path ${d}")
        endif()
      endforeach()
    endif()
  endforeach()
  add_custom_target(qt_boundary_check ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckQtBoundary.cmake
    COMMENT "Checking that Qt headers stay inside platform/")
endfunction()
