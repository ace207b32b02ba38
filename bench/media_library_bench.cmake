# The media library bench loads the program's plugins as the program does, hands the library
# the library window's cue sheet reading, and fills a synthetic database with SQLite directly.
pkg_check_modules(BENCH_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(${bench_target} PRIVATE quorvel_windows quorvel_plugin_host
  quorvel_test_support PkgConfig::BENCH_SQLITE3)
add_dependencies(${bench_target} media_library tags flac mpeg)
