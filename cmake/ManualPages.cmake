# Manual pages made at build time by help2man from each program's own --help and
# --version, so they cannot drift from the programs. Compressed as Debian wants them.
find_program(KESP_HELP2MAN help2man)
if(NOT KESP_HELP2MAN)
    message(FATAL_ERROR "help2man not found (Debian package help2man; scripts/install-deps installs it)")
endif()

add_custom_target(kesp-manual-pages ALL)

# kesp_add_manual_page(<program target> "<one line: what it is>")
function(kesp_add_manual_page target summary)
    set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        # The programs start without a display here; a sanitizer build's leak report
        # at their exit is no business of the page.
        COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0
                ${KESP_HELP2MAN} --no-info --section=1 --name=${summary} --output=${page} $<TARGET_FILE:${target}>
        COMMAND gzip -9nf ${page}
        DEPENDS ${target}
        COMMENT "Manual page of ${target}"
        VERBATIM)
    add_custom_target(${target}-manual-page DEPENDS ${page}.gz)
    add_dependencies(kesp-manual-pages ${target}-manual-page)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
