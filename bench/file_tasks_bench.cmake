# The file tasks bench drives the real main window in-process and the real program from a
# copy of the program folder; its files are tagged with TagLib.
pkg_check_modules(BENCH_TAGLIB REQUIRED IMPORTED_TARGET taglib)
target_link_libraries(${bench_target} PRIVATE quorvel_app quorvel_tagged_tracks Qt6::Widgets
  PkgConfig::BENCH_TAGLIB)
add_dependencies(${bench_target} quorvel tags flac mpeg wavefile quorvel_theme)
foreach(plugin vorbis opus sndfile wavpack ffmpeg)
  if(TARGET ${plugin})
    add_dependencies(${bench_target} ${plugin})
  endif()
endforeach()
