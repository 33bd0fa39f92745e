# Install rules and packages.
#
# Linux and other POSIX systems: the programs (kavlo-validate, kavlo-kit and
# kavlo-report) in bin/, their manual pages in share/man/man1/, the sample kit (with
# its built 05046.bin and the source of it) in share/kavlo-validate/kit/ and the sample
# data in share/kavlo-validate/examples/.
# The README, the guide and the field reference go to share/doc/kavlo-validate/.
# Windows: one folder holding the three .exe files, the sample kit, the sample data and
# those documents, so that a command prompt opened in it runs `kavlo-validate.exe sample.csv`.
#
# Packages (see docs/development.md): a .deb and a .tar.gz from a Linux build, a .zip from the
# Windows build.
include(GNUInstallDirs)

# The program's own version (src/run/version.h) names the packages.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/run/version.h KAVLO_VERSION_LINE REGEX "PROGRAM_VERSION\\[\\] = \"")
string(REGEX REPLACE ".*= \"([^\"]+)\".*" "\\1" KAVLO_PACKAGE_VERSION "${KAVLO_VERSION_LINE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/run/version.h)
set(KAVLO_PACKAGE_MAINTAINER "KAVLO Validation Kit <kit@kavlo.invalid>"
    CACHE STRING "Maintainer named in the .deb")

set(KAVLO_KIT_FILES ${KIT_OUTPUTS} ${CMAKE_SOURCE_DIR}/kit/short_texts.txt)
file(GLOB KAVLO_EXAMPLE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.csv ${CMAKE_SOURCE_DIR}/examples/*.txt)

set(KAVLO_DOC_FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guide.md ${CMAKE_SOURCE_DIR}/docs/fields.md
                    ${CMAKE_SOURCE_DIR}/docs/rules.md)

if(WIN32)
  install(TARGETS kavlo-validate kavlo-kit kavlo-report RUNTIME DESTINATION .)
  install(FILES ${KAVLO_KIT_FILES} ${KAVLO_EXAMPLE_FILES} ${KAVLO_DOC_FILES} DESTINATION .)
else()
  # Debian wants manual pages and the changelog compressed, without a time stamp.
  set(KAVLO_DOC_OUT ${CMAKE_BINARY_DIR}/doc)
  set(KAVLO_MAN_PAGES kavlo-validate.1 kavlo-kit.1 kavlo-report.1)
  set(KAVLO_GZ_OUTPUTS)
  foreach(page ${KAVLO_MAN_PAGES})
    add_custom_command(
      OUTPUT ${KAVLO_DOC_OUT}/${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KAVLO_DOC_OUT}
      COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/man/${page} > ${KAVLO_DOC_OUT}/${page}.gz
      DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}
      COMMENT "Compressing ${page}")
    list(APPEND KAVLO_GZ_OUTPUTS ${KAVLO_DOC_OUT}/${page}.gz)
  endforeach()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.Debian.in ${KAVLO_DOC_OUT}/changelog.Debian @ONLY)
  add_custom_command(
    OUTPUT ${KAVLO_DOC_OUT}/changelog.Debian.gz
    COMMAND gzip -9nc ${KAVLO_DOC_OUT}/changelog.Debian > ${KAVLO_DOC_OUT}/changelog.Debian.gz
    DEPENDS ${KAVLO_DOC_OUT}/changelog.Debian)
  list(APPEND KAVLO_GZ_OUTPUTS ${KAVLO_DOC_OUT}/changelog.Debian.gz)
  add_custom_target(docs ALL DEPENDS ${KAVLO_GZ_OUTPUTS})

  set(KAVLO_SHARE ${CMAKE_INSTALL_DATADIR}/kavlo-validate)
  install(TARGETS kavlo-validate kavlo-kit kavlo-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(TRANSFORM KAVLO_MAN_PAGES PREPEND ${KAVLO_DOC_OUT}/ OUTPUT_VARIABLE KAVLO_MAN_GZ)
  list(TRANSFORM KAVLO_MAN_GZ APPEND .gz)
  install(FILES ${KAVLO_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${KAVLO_KIT_FILES} DESTINATION ${KAVLO_SHARE}/kit)
  install(FILES ${KAVLO_EXAMPLE_FILES} DESTINATION ${KAVLO_SHARE}/examples)
  install(FILES ${KAVLO_DOC_FILES} ${CMAKE_SOURCE_DIR}/cmake/copyright
                ${KAVLO_DOC_OUT}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavlo-validate)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/web_page.cmake)

set(CPACK_PACKAGE_NAME kavlo-validate)
set(CPACK_PACKAGE_VERSION ${KAVLO_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR KAVLO)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "record validation of the leavers' survey data files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "kavlo-validate checks every record of a data file of the survey of what\n"
    "students did after leaving an institution (65 fields a record,\n"
    "comma-separated or fixed-length) against the collection's 300 numbered\n"
    "rules, reports each rule broken in an error file, and records the run in\n"
    "an information file. An automated mode serves calling systems.\n"
    "The package holds the sample reference kit, sample data files,\n"
    "kavlo-kit, which builds and checks a reference kit, and kavlo-report,\n"
    "which makes an HTML page of the error files for the person who fixes\n"
    "the data.")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/" "/\\\\.git/")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_prune.cmake)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KAVLO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kavlo-validate-${KAVLO_PACKAGE_VERSION}-windows-x64)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" KAVLO_PACKAGE_SYSTEM)
  set(CPACK_PACKAGE_FILE_NAME kavlo-validate-${KAVLO_PACKAGE_VERSION}-${KAVLO_PACKAGE_SYSTEM})
endif()
include(CPack)
