# The library window bench opens the real window (headless) over 100,000 tracks held by a
# media library double.
target_link_libraries(${bench_target} PRIVATE quorvel_windows)
