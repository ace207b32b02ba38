# Warnings for the program's own code (errors with QUORVEL_WERROR); third-party headers stay
# quiet.
function(quorvel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUORVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 at -O3 reports -Wrestrict inside std::string's own copying (a known false
  # positive of that release, GCC bug 105651) wherever strings are concatenated; it is
  # switched off there so that a Release build is not refused for the library's own code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# A plugin: a shared library placed in bin/plugins/ with no "lib" prefix.
function(quorvel_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${QUORVEL_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE quorvel_plugin_api)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  quorvel_warnings(${name})
  # Installed with the program (cmake/QuorvelInstall.cmake).
  set_property(GLOBAL APPEND PROPERTY QUORVEL_PLUGIN_TARGETS ${name})
endfunction()

# A test executable registered with CTest; GUI code runs headless.
function(quorvel_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  quorvel_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORVEL_BIN_DIR=${QUORVEL_BIN_DIR}"
    TIMEOUT 300)
endfunction()
