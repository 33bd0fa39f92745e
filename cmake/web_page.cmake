# The page, kavlo-validate.html, in the packages. It is made by the web build (emscripten)
# in a build of its own, <build>/web-page/ (the web preset's build without its tests),
# when KAVLO_WEB_PAGE says so: AUTO, as the presets that make packages say, when emcc is
# on PATH; ON always (an error without emscripten); OFF never (a plain build). The .deb
# and the tar archive carry it in share/kavlo-validate/web/, the Windows zip at its top
# level, where a double click opens it.
set(KAVLO_WEB_PAGE OFF CACHE STRING "Build kavlo-validate.html with emscripten for the packages: OFF, AUTO or ON")
set_property(CACHE KAVLO_WEB_PAGE PROPERTY STRINGS OFF AUTO ON)
set(KAVLO_WEB_PAGE_BUILT "")
if(KAVLO_WEB_PAGE AND NOT EMSCRIPTEN)
  find_program(KAVLO_WEB_EMCC emcc)
  if(KAVLO_WEB_EMCC)
    include(ExternalProject)
    set(KAVLO_WEB_PAGE_DIR ${CMAKE_BINARY_DIR}/web-page)
    ExternalProject_Add(web_page_build
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${KAVLO_WEB_PAGE_DIR}
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/emscripten.cmake -DKAVLO_EMCC=${KAVLO_WEB_EMCC}
                 -DCMAKE_BUILD_TYPE=Release -DKAVLO_TESTS=OFF
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${KAVLO_WEB_PAGE_DIR}/kavlo-validate.html)
    set(KAVLO_WEB_PAGE_BUILT ${KAVLO_WEB_PAGE_DIR}/kavlo-validate.html)
    if(WIN32)
      install(FILES ${KAVLO_WEB_PAGE_BUILT} DESTINATION .)
    else()
      install(FILES ${KAVLO_WEB_PAGE_BUILT} DESTINATION ${CMAKE_INSTALL_DATADIR}/kavlo-validate/web)
    endif()
  elseif(KAVLO_WEB_PAGE STREQUAL "ON")
    message(FATAL_ERROR "KAVLO_WEB_PAGE is ON but no emcc is on PATH (Debian: apt-get install emscripten)")
  else()
    message(STATUS "No emcc on PATH: the packages are made without the page kavlo-validate.html")
  endif()
endif()
