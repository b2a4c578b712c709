# The scan for test doubles in the program, tried on planted sources: each
# form of a double, alone in a folder under WORK_DIR, must make the scan fail
# and be named; a folder without one must pass.
#
#   cmake -DSCAN=<NoDoublesInProgram.cmake> -DWORK_DIR=<folder> -P NoDoublesScanSelfTest.cmake

# One form a line, written as a header; no ";" (CMake's list separator).
set(forms
  "class FakeA {}"
  "struct FakeB"
  "class [[maybe_unused]] FakeC {}"
  "class [[deprecated(\"old\")]] [[nodiscard]] FakeD {}"
  "struct alignas(8) FakeE {}"
  "class QFM_EXPORT FakeF {}"
  "class __attribute__((visibility(\"default\"))) FakeG {}"
  "void FakeH::run() {}"
)

function(scan folder result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${folder} -P "${SCAN}"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} "${code}" PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(missed "")
set(index 0)
foreach(form IN LISTS forms)
  math(EXPR index "${index} + 1")
  set(folder "${WORK_DIR}/form${index}")
  file(WRITE "${folder}/core/Planted.h" "#pragma once\n${form}\n")
  scan("${folder}" code output)
  string(REGEX MATCH "Fake[A-Z]" name "${form}")
  if(code EQUAL 0 OR NOT output MATCHES "${name}")
    string(APPEND missed "  ${form}\n")
  endif()
endforeach()

set(folder "${WORK_DIR}/file")
file(WRITE "${folder}/core/FakeClock.h" "#pragma once\n")
scan("${folder}" code output)
if(code EQUAL 0 OR NOT output MATCHES "FakeClock.h")
  string(APPEND missed "  a file named Fake*\n")
endif()

set(folder "${WORK_DIR}/clean")
file(WRITE "${folder}/core/Real.h" "#pragma once\nclass [[maybe_unused]] Real {}\nclass NotFake {}\n")
scan("${folder}" code output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "The scan refused sources without a test double:\n${output}")
endif()

if(missed)
  message(FATAL_ERROR "The scan missed these test doubles:\n${missed}")
endif()
message(STATUS "The scan finds every form of a test double")
