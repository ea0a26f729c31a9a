# The browser build: the platform with the web driver, and frima_web_site()
# that links the program into frima.js + frima.wasm beside the page, a
# static site in the build directory.
set(FRIMA_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB FRIMA_WEB_SOURCES CONFIGURE_DEPENDS ${FRIMA_WEB_DIR}/*.cpp)
target_sources(frima_platform PRIVATE ${FRIMA_WEB_SOURCES})
# The help file comes from the site into this folder of the program's file system.
target_compile_definitions(frima_platform PRIVATE FRIMA_WEB=1 FRIMA_DATA_DIR="/site")

set(FRIMA_WEB_SCRIPTS ${FRIMA_WEB_DIR}/page_driver.js ${FRIMA_WEB_DIR}/page_input.js)

function(frima_web_site target)
    set_target_properties(${target} PROPERTIES SUFFIX ".js")
    # A resource name whose pointer has a zero high word is an integer id
    # (MAKEINTRESOURCE), so no data may lie in the first 64 KB of memory.
    set(options
        -sGLOBAL_BASE=65536
        -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
        -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
        -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString)
    foreach(script ${FRIMA_WEB_SCRIPTS})
        list(APPEND options "SHELL:--pre-js ${script}")
    endforeach()
    target_link_options(${target} PRIVATE ${options})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${FRIMA_WEB_SCRIPTS})
    foreach(page index.html page.js)
        configure_file(${FRIMA_WEB_DIR}/${page} ${CMAKE_BINARY_DIR}/${page} COPYONLY)
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/resources/help/control.hlp ${CMAKE_BINARY_DIR}/control.hlp COPYONLY)
endfunction()
