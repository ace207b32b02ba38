# The clipboard bench drives the real playlist and find windows (headless).
target_link_libraries(${bench_target} PRIVATE quorvel_playlist quorvel_app)
