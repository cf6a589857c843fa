# cmake --install: the program, its icons and a desktop entry that registers
# the velmor: scheme.
include(GNUInstallDirs)

install(TARGETS velmor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velmor.png)
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/velmor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ai.velmor.chat.desktop)
