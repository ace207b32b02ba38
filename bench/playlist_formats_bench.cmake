# The playlist formats bench loads through the real main window (headless) with the real
# plugins; its files are tagged with TagLib.
pkg_check_modules(BENCH_FORMATS_TAGLIB REQUIRED IMPORTED_TARGET taglib)
target_link_libraries(${bench_target} PRIVATE quorvel_app quorvel_playlist quorvel_tagged_tracks
  Qt6::Widgets PkgConfig::BENCH_FORMATS_TAGLIB)
add_dependencies(${bench_target} tags flac mpeg)
