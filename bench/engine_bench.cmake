# The engine bench plays through the real plugins: the engine library, the host, the FLAC
# decoder and the Null output.
target_link_libraries(${bench_target} PRIVATE quorvel_playback quorvel_plugin_host)
add_dependencies(${bench_target} flac wavefile)
