# The browser build: the platform with the web driver, and frima_web_site()
# that links the program into frima.js + frima.wasm beside the page: a static
# site in site/ of the build directory, which holds the site and nothing else.
set(FRIMA_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB FRIMA_WEB_SOURCES CONFIGURE_DEPENDS ${FRIMA_WEB_DIR}/*.cpp)
target_sources(frima_platform PRIVATE ${FRIMA_WEB_SOURCES})
# The help file comes from the site into this folder of the program's file system.
target_compile_definitions(frima_platform PRIVATE FRIMA_WEB=1 FRIMA_DATA_DIR="/site")

# The page is built for size, but the code every tick runs (drawing, finding
# what changed, converting it for the canvas) for speed: that build type has
# Emscripten also forbid the compiler inlining, which nearly halves its pace.
set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/platform/gdi/raster.cpp ${PROJECT_SOURCE_DIR}/platform/gdi/bitmap.cpp
    ${PROJECT_SOURCE_DIR}/platform/core/region.cpp
    ${PROJECT_SOURCE_DIR}/platform/backend/update_rects.cpp ${FRIMA_WEB_SOURCES}
    TARGET_DIRECTORY frima_platform PROPERTIES COMPILE_OPTIONS "-O2;-sINLINING_LIMIT=0")

set(FRIMA_WEB_SCRIPTS ${FRIMA_WEB_DIR}/page_driver.js ${FRIMA_WEB_DIR}/page_input.js)
set(FRIMA_SITE_DIR ${CMAKE_BINARY_DIR}/site)
# The files of the page, each copied into the site as it is.
set(FRIMA_SITE_PAGES index.html page.js page.css site.webmanifest service-worker.js)
find_program(FRIMA_PYTHON python3 REQUIRED)

# Asyncify keeps the state of every function that may be on the stack while
# the program waits for the page, and assumes that any indirect call may wait.
# That slows the drawing of every tick for nothing: the functions below never
# wait (GDI calls nothing that dispatches messages, a window DC only works out
# what of the window is visible, the objects' destructors only free, the
# allocator's new handler is never set), so they are left as they are.  The
# GDI calls are those the program makes (one it does not make would only be
# warned about).
set(FRIMA_NEVER_WAITS "operator new*" "std::__2::__libcpp_allocate*"
    "platform::raster::*" "platform::Bitmap::*" "platform::Region::*"
    "platform::DeviceContext::*" "platform::makeWindowDC*" "platform::HandleTable::*" "platform::MessageQueue::now*"
    "platform::web::WebBackend::present*" GetDC ReleaseDC
    BitBlt PatBlt FillRect FrameRect SetPixel TextOut DrawText GetTextExtent GetTextMetrics
    GetStockObject CreateCompatibleDC DeleteDC CreateSolidBrush SelectObject DeleteObject GetObject
    SetBkColor SetTextColor SetBkMode PtInRect IsRectEmpty IntersectRect InflateRect)
list(JOIN FRIMA_NEVER_WAITS "\", \"" FRIMA_NEVER_WAITS_JSON)
set(FRIMA_NEVER_WAITS_FILE ${CMAKE_BINARY_DIR}/never_waits.json)
file(CONFIGURE OUTPUT ${FRIMA_NEVER_WAITS_FILE} CONTENT "[\"${FRIMA_NEVER_WAITS_JSON}\"]\n")

function(frima_web_site target)
    set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${FRIMA_SITE_DIR})
    # A resource name whose pointer has a zero high word is an integer id
    # (MAKEINTRESOURCE), so no data may lie in the first 64 KB of memory.
    set(options
        -sGLOBAL_BASE=65536
        -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_REMOVE=@${FRIMA_NEVER_WAITS_FILE}
        -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
        -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString)
    foreach(script ${FRIMA_WEB_SCRIPTS})
        list(APPEND options "SHELL:--pre-js ${script}")
    endforeach()
    target_link_options(${target} PRIVATE ${options})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${FRIMA_WEB_SCRIPTS} ${FRIMA_NEVER_WAITS_FILE})
    foreach(page ${FRIMA_SITE_PAGES})
        configure_file(${FRIMA_WEB_DIR}/site/${page} ${FRIMA_SITE_DIR}/${page} COPYONLY)
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/resources/help/control.hlp ${FRIMA_SITE_DIR}/control.hlp COPYONLY)
    # The saver's icon: as it is for the tab, and enlarged block by block for
    # the manifest (an installed page needs one of at least 144 px).
    set(icon ${PROJECT_SOURCE_DIR}/resources/frima.ico)
    configure_file(${icon} ${FRIMA_SITE_DIR}/icon.ico COPYONLY)
    set(pngs)
    foreach(size 192 512)
        add_custom_command(OUTPUT ${FRIMA_SITE_DIR}/icon-${size}.png
            COMMAND ${FRIMA_PYTHON} ${PROJECT_SOURCE_DIR}/tools/icon_png.py ${icon} ${size} ${FRIMA_SITE_DIR}/icon-${size}.png
            DEPENDS ${icon} ${PROJECT_SOURCE_DIR}/tools/icon_png.py VERBATIM)
        list(APPEND pngs ${FRIMA_SITE_DIR}/icon-${size}.png)
    endforeach()
    add_custom_target(${target}_icons ALL DEPENDS ${pngs})
endfunction()
