# Fails when a test double reaches the program: a file under SOURCE_DIR named
# Fake*, a class or struct named Fake* declared there or a member of one
# defined there, or, with PROGRAM and NM given, a Fake* class of ours in the
# program's symbols. Test doubles live in tests/support.
#
#   cmake -DSOURCE_DIR=<src> [-DPROGRAM=<executable> -DNM=<nm>] -P NoDoublesInProgram.cmake

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR is not a folder: '${SOURCE_DIR}'")
endif()

set(found "")

file(GLOB_RECURSE named_fake RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*Fake*")
foreach(path IN LISTS named_fake)
  get_filename_component(name "${path}" NAME)
  if(name MATCHES "^Fake")
    string(APPEND found "  ${path}: a test double's file\n")
  endif()
endforeach()

# Between "class" and the name may stand attributes, an alignment or an
# export macro.
set(attribute "\\[\\[[^]]*\\]\\]|alignas[ \t]*\\([^)]*\\)|__attribute__[ \t]*\\(\\(.*\\)\\)|[A-Z][A-Z0-9_]*")
set(declaration "(^|[^A-Za-z0-9_])(class|struct)[ \t]+((${attribute})[ \t]*)*Fake[A-Za-z0-9_]*")
set(member "(^|[^A-Za-z0-9_])Fake[A-Za-z0-9_]*::")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.cc")
foreach(path IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${path}" lines REGEX "${declaration}|${member}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "  ${path}: ${line}\n")
  endforeach()
endforeach()

if(PROGRAM)
  if(NOT NM)
    message(FATAL_ERROR "PROGRAM given without NM")
  endif()
  execute_process(COMMAND "${NM}" -C "${PROGRAM}"
    OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_error RESULT_VARIABLE nm_result)
  if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${PROGRAM}: ${nm_error}")
  endif()
  string(REGEX MATCHALL "qfm::Fake[A-Za-z0-9_]*" classes "${symbols}")
  list(REMOVE_DUPLICATES classes)
  foreach(class IN LISTS classes)
    string(APPEND found "  ${PROGRAM}: ${class}\n")
  endforeach()
endif()

if(found)
  message(FATAL_ERROR "Test doubles belong in tests/support, not in the program:\n${found}")
endif()
message(STATUS "No test double in the program")
