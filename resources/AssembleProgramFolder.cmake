# Assembles the program folder's language files, default shelf template and
# template library from the sources:
#   cmake -DSOURCE=<resources> -DDEST=<program folder> -P AssembleProgramFolder.cmake
#
# A library template in the sources holds only what sets it apart from the
# default template (its description, preview page and an optional
# "stylesheet-extra.css" appended to the default style sheet); the rest is
# the default template's. Each gets the sample book. A shelf's active files
# start as copies of their first variant: "qframe1.css" of the normal style
# sheet, "custom.htm" of "custom.lo-res.htm". The print style sheet is the
# normal one followed by "css-parts/print-extra.css".

foreach(folder lang bookshelf_files bookshelf_files_lib)
  file(REMOVE_RECURSE "${DEST}/${folder}")
endforeach()
file(COPY "${SOURCE}/lang" DESTINATION "${DEST}")
file(COPY "${SOURCE}/bookshelf_files" DESTINATION "${DEST}")
# The program's own lists: video providers and the players of video files.
foreach(name videoproviders.xml embeddedvideo.xml)
  file(COPY_FILE "${SOURCE}/program/${name}" "${DEST}/${name}")
endforeach()

file(READ "${SOURCE}/css-parts/print-extra.css" print_extra)

function(write_style_sheets folder normal)
  file(WRITE "${folder}/qframe1.normal.css" "${normal}")
  file(WRITE "${folder}/qframe1.css" "${normal}")
  file(WRITE "${folder}/qframe1.print.css" "${normal}${print_extra}")
endfunction()

file(COPY_FILE "${SOURCE}/bookshelf_files/custom.lo-res.htm" "${DEST}/bookshelf_files/custom.htm")
file(READ "${SOURCE}/bookshelf_files/qframe1.normal.css" default_normal)
write_style_sheets("${DEST}/bookshelf_files" "${default_normal}")

file(GLOB default_entries LIST_DIRECTORIES true "${DEST}/bookshelf_files/*")
list(FILTER default_entries EXCLUDE REGEX "/blank\\.htm$")

file(GLOB templates LIST_DIRECTORIES true "${SOURCE}/bookshelf_files_lib/*")
foreach(template IN LISTS templates)
  if(NOT IS_DIRECTORY "${template}")
    continue()
  endif()
  get_filename_component(name "${template}" NAME)
  set(target "${DEST}/bookshelf_files_lib/${name}")
  file(MAKE_DIRECTORY "${target}")
  file(COPY ${default_entries} DESTINATION "${target}")
  file(GLOB own LIST_DIRECTORIES true "${template}/*")
  list(FILTER own EXCLUDE REGEX "/stylesheet-extra\\.css$")
  # file(COPY) leaves a target whose timestamp matches its source's, and the
  # default template's copy just made may have the same one: the template's
  # own file must win, so the default's is removed first.
  foreach(entry IN LISTS own)
    get_filename_component(entry_name "${entry}" NAME)
    file(REMOVE_RECURSE "${target}/${entry_name}")
  endforeach()
  if(own)
    file(COPY ${own} DESTINATION "${target}")
  endif()
  set(normal "${default_normal}")
  if(EXISTS "${template}/stylesheet-extra.css")
    file(READ "${template}/stylesheet-extra.css" extra)
    string(APPEND normal "${extra}")
  endif()
  write_style_sheets("${target}" "${normal}")
  file(GLOB sample LIST_DIRECTORIES true "${SOURCE}/sample-book/*")
  file(COPY ${sample} DESTINATION "${target}")
endforeach()
