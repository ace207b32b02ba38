# The bench scans through the program's own plugin host with the real plugins.
target_link_libraries(${bench_target} PRIVATE quorvel_replaygain quorvel_settings)
foreach(plugin flac tags)
  if(TARGET ${plugin})
    add_dependencies(${bench_target} ${plugin})
  endif()
endforeach()
