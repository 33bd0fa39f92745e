# Run by CPack for each package, after it has installed the files in its staging
# directory and before it packs them: the Debian changelog belongs to the .deb alone.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE debian_only "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*changelog.Debian.gz")
  if(debian_only)
    file(REMOVE ${debian_only})
  endif()
endif()
