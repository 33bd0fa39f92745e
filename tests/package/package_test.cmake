# Makes a package, unpacks it as a user would, and runs the unpacked programs on the
# sample kit that the package carries: the error file of sample.csv must be the one
# the Linux build writes (the examples/csv_default case's), and the unpacked
# kavlo-report must make a page of it that counts its errors, with the kit's texts.
#
#   cmake -DGENERATOR=DEB|TGZ|ZIP -DCPACK=<cpack> -DCPACK_CONFIG=<CPackConfig.cmake>
#         -DSCRATCH=<dir> -DEXPECTED=<05046.err> [-DEMULATOR=<a|b|...>] [-DLINTIAN=<lintian>]
#         [-DWEB_PAGE=<kavlo-validate.html>] [-DREADME=<README.md>] -P package_test.cmake
# With WEB_PAGE, the package must carry that page: in share/kavlo-validate/web/ of the
# .deb and the tar archive, at the top of the zip's folder. The tar archive carries no
# file of Debian's own (the changelog.Debian.gz of the .deb), and is unpacked and run
# by the commands that README gives for it.
string(REPLACE "|" ";" emulator "${EMULATOR}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/root ${SCRATCH}/work)
run("cpack" ${CPACK} -G ${GENERATOR} --config ${CPACK_CONFIG} -B ${SCRATCH}/packages)

if(GENERATOR STREQUAL "DEB")
  file(GLOB package ${SCRATCH}/packages/*.deb)
  if(LINTIAN)
    run("lintian" ${LINTIAN} --fail-on error ${package})
  endif()
  run("dpkg -x" dpkg-deb -x ${package} ${SCRATCH}/root)
  set(bin ${SCRATCH}/root/usr/bin)
  set(share ${SCRATCH}/root/usr/share/kavlo-validate)
  foreach(page kavlo-validate.1.gz kavlo-kit.1.gz kavlo-report.1.gz)
    if(NOT EXISTS ${SCRATCH}/root/usr/share/man/man1/${page})
      message(FATAL_ERROR "no manual page ${page} in the package")
    endif()
  endforeach()
  set(validate ${bin}/kavlo-validate)
  set(kit_tool ${bin}/kavlo-kit)
  set(report ${bin}/kavlo-report)
  set(kit ${share}/kit)
  # The installed files are read-only to a user: the run goes in a folder of one's own.
  file(GLOB kit_files ${share}/kit/* ${share}/examples/*)
  file(COPY ${kit_files} DESTINATION ${SCRATCH}/work)
  set(work ${SCRATCH}/work)
elseif(GENERATOR STREQUAL "TGZ")
  # README's commands for the tar archive, run as they stand in the directory that
  # holds it, /opt standing for a directory of the test's own.
  file(READ ${README} readme)
  string(REGEX MATCH "\n      tar xzf [^\n]*\n(      [^\n]*\n)*" block "${readme}")
  if(NOT block)
    message(FATAL_ERROR "no block of commands beginning with tar xzf in ${README}")
  endif()
  string(REPLACE "\n      " "\n" block "${block}")
  string(REPLACE "/opt" "${SCRATCH}/root" block "${block}")
  file(WRITE ${SCRATCH}/readme_tar.sh "${block}")
  execute_process(COMMAND bash -e ${SCRATCH}/readme_tar.sh WORKING_DIRECTORY ${SCRATCH}/packages
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT EXISTS ${SCRATCH}/packages/run/05046.err)
    message(FATAL_ERROR "README's commands for the tar archive ended with status ${status}, without "
                        "05046.err in the directory they made:\n${block}\n${out}")
  endif()
  file(GLOB folder ${SCRATCH}/root/*)
  file(GLOB_RECURSE debian_only ${folder}/*changelog.Debian*)
  if(debian_only)
    message(FATAL_ERROR "the tar archive carries a file of the .deb's: ${debian_only}")
  endif()
  set(bin ${folder}/bin)
  set(share ${folder}/share/kavlo-validate)
  set(validate ${bin}/kavlo-validate)
  set(kit_tool ${bin}/kavlo-kit)
  set(report ${bin}/kavlo-report)
  set(kit ${share}/kit)
  file(GLOB kit_files ${share}/kit/* ${share}/examples/*)
  file(COPY ${kit_files} DESTINATION ${SCRATCH}/work)
  set(work ${SCRATCH}/work)
else()
  file(GLOB package ${SCRATCH}/packages/*.zip)
  run("unzip" ${CMAKE_COMMAND} -E chdir ${SCRATCH}/root ${CMAKE_COMMAND} -E tar xf ${package})
  file(GLOB folder ${SCRATCH}/root/*)
  foreach(name kavlo-kit.exe README.md 05046.bin sample.csv)
    if(NOT EXISTS ${folder}/${name})
      message(FATAL_ERROR "no ${name} in the zip's folder")
    endif()
  endforeach()
  # The quick start: a command prompt in the unzipped folder, which holds the kit.
  set(validate ${folder}/kavlo-validate.exe)
  set(kit_tool ${folder}/kavlo-kit.exe)
  set(report ${folder}/kavlo-report.exe)
  set(kit ${folder})
  set(work ${folder})
endif()

if(WEB_PAGE)
  if(GENERATOR STREQUAL "DEB" OR GENERATOR STREQUAL "TGZ")
    set(packaged_page ${share}/web/kavlo-validate.html)
  else()
    set(packaged_page ${folder}/kavlo-validate.html)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${packaged_page} ${WEB_PAGE} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the package lacks the page ${WEB_PAGE} (looked for ${packaged_page})")
  endif()
endif()

run("kavlo-kit check" ${emulator} ${kit_tool} check ${kit})
execute_process(COMMAND ${emulator} ${validate} sample.csv WORKING_DIRECTORY ${work}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kavlo-validate sample.csv: exit status ${status}, expected 0 (errors found):\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${work}/05046.err ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${work}/05046.err differs from ${EXPECTED}")
endif()

# The page of that run: its totals are the error file's own, and the rule table has
# the short texts of the kit's 05046.bin, which lies beside the error file.
file(STRINGS ${EXPECTED} error_lines REGEX "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9] ")
list(LENGTH error_lines errors)
execute_process(COMMAND ${emulator} ${report} 05046.err --csv rules.csv WORKING_DIRECTORY ${work}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^kavlo-report: wrote report.html: ${errors} errors, 0 warnings")
  message(FATAL_ERROR "kavlo-report 05046.err: exit status ${status}, expected 0 and ${errors} errors:\n${out}")
endif()
file(READ ${work}/report.html page LIMIT 200)
file(STRINGS ${work}/rules.csv rows LIMIT_COUNT 2)
list(GET rows 1 top_rule)
if(NOT page MATCHES "^<!DOCTYPE html>" OR NOT top_rule MATCHES "^[0-9]+,[0-9]+,[A-Z0-9]+,[0-9]+,[0-9]+,[^,\r]")
  message(FATAL_ERROR "kavlo-report's outputs are not a page and a rule table with short texts:\n${page}\n${top_rule}")
endif()
message(STATUS "${package}: the unpacked kavlo-validate writes the expected 05046.err, and kavlo-report a page of it")
