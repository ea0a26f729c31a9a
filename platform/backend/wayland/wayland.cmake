# The Wayland driver: its sources, and the client code wayland-scanner makes
# from the protocol definitions (Debian's wayland-protocols, and our own for
# the wlr protocols no package ships).
pkg_check_modules(WAYLAND IMPORTED_TARGET wayland-client wayland-cursor)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_program(WAYLAND_SCANNER wayland-scanner)
if(NOT WAYLAND_FOUND OR NOT WAYLAND_PROTOCOLS_DIR OR NOT WAYLAND_SCANNER)
    message(STATUS "The Wayland driver is left out (libwayland-dev, wayland-protocols, libwayland-bin)")
    return()
endif()
set(FRIMA_HAVE_WAYLAND ON)

set(FRIMA_WAYLAND_GENERATED ${PROJECT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${FRIMA_WAYLAND_GENERATED})
set(FRIMA_OWN_PROTOCOLS ${CMAKE_CURRENT_LIST_DIR}/protocols)

# frima_wayland_protocol(TARGET XML): the client header NAME-client.h and the
# interface code NAME.c of the protocol in XML, built into TARGET.
function(frima_wayland_protocol target xml)
    get_filename_component(name ${xml} NAME_WE)
    set(header ${FRIMA_WAYLAND_GENERATED}/${name}-client.h)
    set(code ${FRIMA_WAYLAND_GENERATED}/${name}.c)
    add_custom_command(OUTPUT ${header} ${code}
        COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
        COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
        DEPENDS ${xml} VERBATIM)
    target_sources(${target} PRIVATE ${header} ${code})
endfunction()

set(FRIMA_WAYLAND_PROTOCOLS
    ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
    ${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
    ${WAYLAND_PROTOCOLS_DIR}/staging/ext-session-lock/ext-session-lock-v1.xml
    ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
    ${FRIMA_OWN_PROTOCOLS}/wlr-layer-shell-unstable-v1.xml
    ${FRIMA_OWN_PROTOCOLS}/wlr-input-inhibitor-unstable-v1.xml)

file(GLOB WAYLAND_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
target_sources(frima_platform PRIVATE ${WAYLAND_SOURCES})
foreach(xml ${FRIMA_WAYLAND_PROTOCOLS})
    frima_wayland_protocol(frima_platform ${xml})
endforeach()
target_include_directories(frima_platform PRIVATE ${FRIMA_WAYLAND_GENERATED})
target_link_libraries(frima_platform PUBLIC PkgConfig::WAYLAND)
target_compile_definitions(frima_platform PRIVATE FRIMA_HAVE_WAYLAND=1)
