# Toolchain file for the browser build: Emscripten's own, wherever it lives
# (Debian installs it under /usr/share/emscripten; $EMSCRIPTEN names another).
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
if(DEFINED ENV{EMSCRIPTEN})
    set(FRIMA_EMSCRIPTEN_ROOT $ENV{EMSCRIPTEN})
else()
    find_program(FRIMA_EMCC emcc REQUIRED)
    get_filename_component(FRIMA_EMCC_REAL ${FRIMA_EMCC} REALPATH)
    get_filename_component(FRIMA_EMSCRIPTEN_ROOT ${FRIMA_EMCC_REAL} DIRECTORY)
    if(NOT EXISTS ${FRIMA_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
        set(FRIMA_EMSCRIPTEN_ROOT /usr/share/emscripten)
    endif()
endif()
include(${FRIMA_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emcc's link step runs JavaScript tools that need Debian's acorn, which a node
# from elsewhere does not find by itself.
if(EXISTS /usr/share/nodejs/acorn)
    set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
