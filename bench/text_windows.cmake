# The text windows bench opens the real windows (headless).
target_link_libraries(${bench_target} PRIVATE quorvel_windows)
