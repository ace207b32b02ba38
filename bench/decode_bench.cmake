# The decoder plugins must be built for the bench to load them.
add_dependencies(${bench_target} flac mpeg)
