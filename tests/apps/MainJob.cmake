# The main job as scripts/run runs it without a display: the example application under a virtual X
# server of xvfb-run's own, writing its three pictures and simulating a drive along its route; here
# in a temporary folder of its own, with DISPLAY unset as on a fresh machine. Fails unless it exits
# with status 0, prints the three paths and the drive's first instruction, and the files exist.
#   cmake -DAPP=<qorvane-map-demo> -DXVFB_RUN=<xvfb-run> -DFOLDER=<parent of the temporary folder> -P MainJob.cmake
string(RANDOM LENGTH 8 suffix)
set(dir "${FOLDER}/mainjob-${suffix}")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
unset(ENV{DISPLAY})
execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${APP}" --screenshot mapdemo
                WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(failed "")
if(NOT status STREQUAL "0")
  string(APPEND failed "\n  exit status ${status}\n${err}")
endif()
foreach(picture world.png town.png route.png)
  if(NOT EXISTS "${dir}/mapdemo/${picture}")
    string(APPEND failed "\n  no ${picture}")
  endif()
  string(FIND "${out}" "${dir}/mapdemo/${picture}\n" at)
  if(at EQUAL -1)
    string(APPEND failed "\n  ${picture}'s path not printed")
  endif()
endforeach()
if(NOT out MATCHES "\ninstruction: [^,\n]+, [0-9]+ m\n$")
  string(APPEND failed "\n  no instruction printed")
endif()
file(REMOVE_RECURSE "${dir}")
if(failed)
  message(FATAL_ERROR "the main job failed:${failed}\nits output:\n${out}")
endif()
