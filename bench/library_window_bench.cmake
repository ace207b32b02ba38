# The library window bench opens the real window (headless) over 100,000 tracks held by a
# media library double, or by the real media_library.so over a database it fills with
# SQLite directly.
pkg_check_modules(LIBRARY_BENCH_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(${bench_target} PRIVATE quorvel_windows quorvel_test_support
  PkgConfig::LIBRARY_BENCH_SQLITE3)
add_dependencies(${bench_target} media_library)
