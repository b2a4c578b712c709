# Lists the tests of an X11 test executable through the X runner, as the
# build does, where no X server can start and none is shown: the names come
# all the same, and no X server was asked for.
#
#   cmake -DRUNNER=<run-under-x11.sh> -DTESTS=<executable> -DEXPECTED=<a test's name>
#     -DWORK_DIR=<folder> -P X11ListingNeedsNoServer.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/bin")
# An X server that only leaves a trace of its start.
file(WRITE "${WORK_DIR}/bin/Xvfb" "#!/bin/sh\ntouch '${WORK_DIR}/started'\nexit 1\n")
file(CHMOD "${WORK_DIR}/bin/Xvfb" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# With the X platform and no display, an application object would end the
# listing.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY "PATH=${WORK_DIR}/bin:$ENV{PATH}"
    QT_QPA_PLATFORM=xcb "${RUNNER}" "${TESTS}" --gtest_list_tests
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "listing failed (${code}):\n${out}${err}")
endif()
if(EXISTS "${WORK_DIR}/started")
  message(FATAL_ERROR "listing the tests started an X server")
endif()
string(REPLACE "." ";" parts "${EXPECTED}")
list(GET parts 0 suite)
list(GET parts 1 name)
if(NOT out MATCHES "(^|\n)${suite}\\.\n  ${name}(\n|$)")
  message(FATAL_ERROR "${EXPECTED} is not listed:\n${out}${err}")
endif()
