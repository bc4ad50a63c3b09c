# runemap_gzip(TARGET DEST_DIR FILES...): a target, built by default, that
# writes DEST_DIR/<name>.gz for each file with gzip -9n (no name, no time
# stamp: the same bytes on every build). The list of the compressed files is
# returned in <TARGET>_FILES.
find_program(RUNEMAP_GZIP gzip REQUIRED)
function(runemap_gzip target dest_dir)
  set(outputs)
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${dest_dir}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dest_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${dest_dir}/${name}
      COMMAND ${RUNEMAP_GZIP} -9nf ${dest_dir}/${name}
      DEPENDS ${file} VERBATIM)
    list(APPEND outputs ${dest_dir}/${name}.gz)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  set(${target}_FILES ${outputs} PARENT_SCOPE)
endfunction()
