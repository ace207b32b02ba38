# The file tasks bench drives the real main window in-process and the real program from a
# copy of the program folder; its files are tagged with TagLib.
target_link_libraries(${bench_target} PRIVATE quorvel_app quorvel_tagged_tracks Qt6::Widgets)
add_dependencies(${bench_target} quorvel tags flac mpeg wavefile quorvel_theme)
