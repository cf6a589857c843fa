# Install-time script: refreshes the desktop entry and icon caches of the data
# folder (datadir, relative to CMAKE_INSTALL_PREFIX or absolute) when their
# tools are present; a staging install (DESTDIR) leaves that to the package.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
cmake_path(ABSOLUTE_PATH datadir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
           OUTPUT_VARIABLE data)
find_program(update_desktop_database update-desktop-database)
if(update_desktop_database)
  execute_process(COMMAND "${update_desktop_database}" -q "${data}/applications")
endif()
find_program(gtk_update_icon_cache gtk-update-icon-cache)
if(gtk_update_icon_cache)
  execute_process(COMMAND "${gtk_update_icon_cache}" -q -t "${data}/icons/hicolor")
endif()
