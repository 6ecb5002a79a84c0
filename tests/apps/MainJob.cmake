# The main job as scripts/run runs it: qorvane-run, then qorvane-sdk-run, with no arguments, one
# after the other, here in a temporary folder of their own (the working folder and TMPDIR, where
# the SDK run makes its data tree). Fails unless each exits with status 0.
#   cmake -DRUN=<qorvane-run> -DSDK_RUN=<qorvane-sdk-run> -DFOLDER=<parent of the temporary folder> -P MainJob.cmake
string(RANDOM LENGTH 8 suffix)
set(dir "${FOLDER}/mainjob-${suffix}")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
set(ENV{TMPDIR} "${dir}")
set(failed "")
foreach(program "${RUN}" "${SDK_RUN}")
  execute_process(COMMAND "${program}" WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    string(APPEND failed "\n  ${program}: ${status}")
    break()
  endif()
endforeach()
file(REMOVE_RECURSE "${dir}")
if(failed)
  message(FATAL_ERROR "the main job failed (program: exit status)${failed}")
endif()
