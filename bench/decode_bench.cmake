# The bench loads the decoder plugins with the tests' fake host; they must be built first.
target_link_libraries(${bench_target} PRIVATE quorvel_test_support)
add_dependencies(${bench_target} flac mpeg)
