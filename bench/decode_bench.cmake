# The bench loads the decoder plugins with the tests' fake host; they must be built first.
target_link_libraries(${bench_target} PRIVATE quorvel_test_support)
foreach(plugin flac mpeg vorbis opus sndfile wavpack ffmpeg)
  if(TARGET ${plugin})
    add_dependencies(${bench_target} ${plugin})
  endif()
endforeach()
