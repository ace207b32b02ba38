# Instrumentation for the fuzz build (see CMakeLists.txt beside this file): every target of
# the build, plugins included, gets sanitizers and coverage feedback; only the fuzz
# executables link the fuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QUORVEL_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
add_link_options(-fsanitize=address,undefined)
