# The undo bench drives the real playlist window (headless).
target_link_libraries(${bench_target} PRIVATE quorvel_playlist quorvel_app)
