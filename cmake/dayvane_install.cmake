# The installed layout of the Linux program (cmake --install, and the Debian package made from it
# with prefix /usr):
#   lib/dayvane/              programs, libdayvane_engine.so and the plugin libraries; each
#                             finds the others through RPATH $ORIGIN
#   lib/dayvane/data/app.so   the app library; the engine finds it beside its executable
#   bin/<program>             a relative link to lib/dayvane/<program>
#   share/man/man1/<page>.gz  manual pages, compressed without name or time stamp
# Desktop entry, AppStream metainfo, icons and documentation: host/linux/CMakeLists.txt.
include(GNUInstallDirs)

# Not CMAKE_INSTALL_LIBDIR: that becomes lib/<multiarch> for prefix /usr on Debian, and the
# program's private folder belongs in lib/<package>.
set(DAYVANE_INSTALL_DIR lib/dayvane)

find_program(DAYVANE_GZIP gzip REQUIRED)

# dayvane_install_man_page(<file>): installs <file> (section from its extension, for example
# dayvane.1) gzip-compressed into share/man/man<section>.
function(dayvane_install_man_page file)
  get_filename_component(source ${file} ABSOLUTE)
  get_filename_component(name ${file} NAME)
  string(REGEX MATCH "[^.]+$" section ${name})
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${DAYVANE_GZIP} -9nc ${source} > ${compressed}
    DEPENDS ${source} VERBATIM)
  add_custom_target(man_page_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# dayvane_install_program(<target> [MAN_PAGE <file>]): installs the program <target> into
# lib/dayvane, links bin/<its file name> to it, and installs its manual page. One line per
# program, from the folder that defines the target.
function(dayvane_install_program target)
  cmake_parse_arguments(ARG "" "MAN_PAGE" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${DAYVANE_INSTALL_DIR})
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    message(STATUS \"Installing: \${bin}/$<TARGET_FILE_NAME:${target}>\")
    file(CREATE_LINK \"../${DAYVANE_INSTALL_DIR}/$<TARGET_FILE_NAME:${target}>\"
         \"\${bin}/$<TARGET_FILE_NAME:${target}>\" SYMBOLIC)")
  if(ARG_MAN_PAGE)
    dayvane_install_man_page(${ARG_MAN_PAGE})
  endif()
endfunction()

# dayvane_install_libraries(<target>...): shared libraries beside the programs, not executable.
function(dayvane_install_libraries)
  install(TARGETS ${ARGN} LIBRARY DESTINATION ${DAYVANE_INSTALL_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
