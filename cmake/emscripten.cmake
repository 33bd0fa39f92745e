# Toolchain of the web build: the programs compiled to WebAssembly with emscripten.
# The emcc found on PATH (or named by KAVLO_EMCC) brings its own toolchain file, which
# this one includes; what is added here is what every program of this build needs.
#
# The programs themselves (kavlo-validate.js, kavlo-kit.js, kavlo-report.js and the
# test programs) are command-line programs that node runs on the machine's own files
# (NODERAWFS): node is the emulator through which CMake and CTest start them, as wine
# is for the Windows build. The page's modules (web/) are linked from the same objects
# with settings of their own, which come later on the link line and so prevail.
if(NOT KAVLO_EMCC)
  find_program(KAVLO_EMCC emcc)
  if(NOT KAVLO_EMCC)
    message(FATAL_ERROR "The web build needs emscripten: no emcc on PATH (Debian: apt-get install emscripten)")
  endif()
endif()
get_filename_component(_kavlo_emcc_real "${KAVLO_EMCC}" REALPATH)
get_filename_component(KAVLO_EMSCRIPTEN_ROOT "${_kavlo_emcc_real}" DIRECTORY)
include("${KAVLO_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

# The program unwinds to main with its exit status by throwing: WebAssembly's own
# exceptions keep the per-line path as fast as without them. Optimised at link time
# too: the rules' units call each other's predicates, which the native builds' inliner
# sees within a unit and here across them (the page runs about 10% faster).
#
# WebAssembly's 128-bit vectors (-msimd128): with -msse2 the compiler translates the
# SSE2 intrinsics of the line preparation to them, so the build reads a line 16 bytes
# at a time as the native one does, not 8 (the run takes about 10% fewer instructions),
# and bulk memory (-mbulk-memory) makes a copy one instruction (another 4%). Every
# browser since 2023 has both (Chrome and Edge 91, Firefox 89, Safari 16.4), and node
# since 16. Both are code generation, so the link (which generates the code of the
# optimised-at-link-time units) is told too.
set(KAVLO_WASM_FEATURES "-msimd128 -msse2 -mbulk-memory")
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions ${KAVLO_WASM_FEATURES}")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O3 -DNDEBUG -flto")
# Compiled synchronously, a program's start needs no fetch(), which node 20's global
# fetch would try first and fail, saying so on standard error.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fwasm-exceptions ${KAVLO_WASM_FEATURES} -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0")
# The link's optimiser inlines more than by default (-inline-threshold=600, against
# 225): a run of the benchmark's file then takes 12% fewer instructions under node and
# about 10% less time in Chromium, where 300 gains nothing and 1000 less than 600.
# A tuning of today's code: re-measure when the rules' code changes much.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-flto -Wl,--lto-O3 -Wl,-mllvm,-inline-threshold=600")

# emcc's JavaScript optimiser needs the acorn module; Debian installs it where node
# does not look by default.
if(NOT DEFINED CACHE{KAVLO_EM_NODE_PATH})
  set(_kavlo_node_path "")
  execute_process(COMMAND node -e "require.resolve('acorn', {paths: [process.argv[1]]})"
                          "${KAVLO_EMSCRIPTEN_ROOT}/tools"
                  RESULT_VARIABLE _kavlo_no_acorn OUTPUT_QUIET ERROR_QUIET)
  if(_kavlo_no_acorn AND EXISTS /usr/share/nodejs/acorn)
    set(_kavlo_node_path /usr/share/nodejs)
  endif()
  set(KAVLO_EM_NODE_PATH "${_kavlo_node_path}" CACHE PATH "NODE_PATH for emcc's link step (where acorn is)")
endif()
if(KAVLO_EM_NODE_PATH)
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${KAVLO_EM_NODE_PATH}")
endif()
