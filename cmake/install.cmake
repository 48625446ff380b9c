# What `cmake --install` puts on the system: the program, its icon in three
# sizes, and the desktop entry that makes it the handler of orvalis:// links
# (the link arrives as the first argument).
include(GNUInstallDirs)

install(TARGETS veltrane-chess-coach RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/veltrane-chess-coach.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 32 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME veltrane-chess-coach.png)
endforeach()
