# kavlo_lay_kit(<target> FROM <source directory> TO <directory> [ALL] [FILES <variable>])
#
# Lays a reference kit for the program to run in: the four lists of the source
# directory copied to <directory>, and 05046.bin built there by kavlo-kit from the
# source's short_texts.txt. The custom target <target> lays it (with every build when
# ALL is given); FILES names a variable that receives the five files laid.
function(kavlo_lay_kit target)
  cmake_parse_arguments(PARSE_ARGV 1 KIT "ALL" "FROM;TO;FILES" "")
  set(lists 05046va.csv postcode.csv subjcode.csv 05046rl.csv)
  list(TRANSFORM lists PREPEND ${KIT_FROM}/ OUTPUT_VARIABLE sources)
  list(TRANSFORM lists PREPEND ${KIT_TO}/ OUTPUT_VARIABLE laid)
  list(APPEND laid ${KIT_TO}/05046.bin)
  add_custom_command(
    OUTPUT ${laid}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KIT_TO}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sources} ${KIT_TO}
    COMMAND kavlo-kit build-bin ${KIT_FROM}/short_texts.txt ${KIT_TO}/05046.bin
    DEPENDS kavlo-kit ${sources} ${KIT_FROM}/short_texts.txt
    COMMENT "Laying the kit of ${KIT_FROM} in ${KIT_TO}")
  if(KIT_ALL)
    add_custom_target(${target} ALL DEPENDS ${laid})
  else()
    add_custom_target(${target} DEPENDS ${laid})
  endif()
  if(KIT_FILES)
    set(${KIT_FILES} ${laid} PARENT_SCOPE)
  endif()
endfunction()
