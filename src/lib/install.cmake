# cmake --install: the program, its bridge module, its icons and a desktop
# entry that registers the velmor: scheme. Unless installing into a staging
# folder (DESTDIR), the install refreshes the desktop and icon caches when
# their tools are present.

install(TARGETS velmor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_property(bridge_module_dir GLOBAL PROPERTY velmor_bridge_module_dir)
install(TARGETS velmor_bridge_module LIBRARY DESTINATION ${bridge_module_dir})

set(icon_theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${size}x${size}.png
          DESTINATION ${icon_theme}/${size}x${size}/apps
          RENAME velmor.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/velmor.svg
        DESTINATION ${icon_theme}/scalable/apps)

# The entry names the program by the prefix given at install time.
set(desktop_entry ${CMAKE_CURRENT_BINARY_DIR}/ai.velmor.chat.desktop)
install(CODE "
  set(template [[${CMAKE_CURRENT_SOURCE_DIR}/velmor.desktop.in]])
  set(entry [[${desktop_entry}]])
  set(bindir [[${CMAKE_INSTALL_BINDIR}]])
  include([[${CMAKE_CURRENT_SOURCE_DIR}/write_desktop_entry.cmake]])")
install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

install(CODE "
  set(datadir [[${CMAKE_INSTALL_DATADIR}]])
  include([[${CMAKE_CURRENT_SOURCE_DIR}/refresh_desktop_caches.cmake]])")
