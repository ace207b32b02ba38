# The media library bench loads the real media_library.so and tags.so through the tests'
# fake host and fills a synthetic database with SQLite directly.
pkg_check_modules(BENCH_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(${bench_target} PRIVATE quorvel_test_support PkgConfig::BENCH_SQLITE3)
add_dependencies(${bench_target} media_library tags)
