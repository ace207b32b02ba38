# The track windows bench drives the real preview and properties windows (headless) with
# the real tags plugin on files it writes and tags.
pkg_check_modules(BENCH_TAGLIB REQUIRED IMPORTED_TARGET taglib)
target_link_libraries(${bench_target} PRIVATE quorvel_windows quorvel_test_support
  PkgConfig::BENCH_TAGLIB)
add_dependencies(${bench_target} tags)
