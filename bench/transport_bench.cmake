# The bench runs the real program from a copy of the program folder it builds.
target_link_libraries(${bench_target} PRIVATE Qt6::Core)
add_dependencies(${bench_target} quorvel flac wavefile quorvel_theme)
