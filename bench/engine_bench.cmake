# The engine bench plays through the real plugins: the engine library, the host, the
# decoders and the Null output.
target_link_libraries(${bench_target} PRIVATE quorvel_playback quorvel_plugin_host)
add_dependencies(${bench_target} flac mpeg wavefile)
foreach(plugin vorbis opus ffmpeg pulse pipewire)
  if(TARGET ${plugin})
    add_dependencies(${bench_target} ${plugin})
  endif()
endforeach()
