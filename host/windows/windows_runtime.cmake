# What dayvane.exe needs beside it when it runs on the Qt engine, copied from the Windows SDK and
# the build machine into the output folder, so that build/windows/out is a complete program:
#   Qt6Core/Gui/Widgets/Network.dll, platforms\qwindows.dll, styles\qwindowsvistastyle.dll,
#   tls\ (Qt's TLS backends, for the sync's https),
#   imageformats\qico.dll, the MinGW run time, libsqlite3-0.dll, libical.dll,
#   zoneinfo\ (libical's zone files, see ICalendarFile::useZoneDirectory),
#   data\assets\fonts\ (Roboto and Material Icons: the app's faces, which Windows lacks).
set(sdk ${DAYVANE_WINDOWS_SDK})
set(dayvane_runtime_dlls
  ${sdk}/bin/Qt6Core.dll ${sdk}/bin/Qt6Gui.dll ${sdk}/bin/Qt6Widgets.dll ${sdk}/bin/Qt6Network.dll
  ${sdk}/bin/libstdc++-6.dll ${sdk}/bin/libgcc_s_seh-1.dll ${sdk}/bin/libwinpthread-1.dll
  ${sdk}/bin/libsqlite3-0.dll ${sdk}/bin/libical.dll)
set(roboto /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF)
set(dayvane_runtime_fonts
  ${roboto}/Roboto-Regular.ttf ${roboto}/Roboto-Italic.ttf ${roboto}/Roboto-Medium.ttf ${roboto}/Roboto-Bold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
foreach(font ${dayvane_runtime_fonts})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing (Debian fonts-roboto-unhinted, fonts-material-design-icons-iconfont)")
  endif()
endforeach()

set(out ${DAYVANE_OUTPUT_DIR})
set(stamp ${CMAKE_BINARY_DIR}/windows_runtime.stamp)
add_custom_command(OUTPUT ${stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/platforms ${out}/styles ${out}/imageformats ${out}/tls ${out}/data/assets/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dayvane_runtime_dlls} ${out}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sdk}/plugins/platforms/qwindows.dll ${out}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sdk}/plugins/styles/qwindowsvistastyle.dll ${out}/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sdk}/plugins/imageformats/qico.dll ${out}/imageformats
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${sdk}/plugins/tls ${out}/tls
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${sdk}/share/libical/zoneinfo ${out}/zoneinfo
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dayvane_runtime_fonts} ${out}/data/assets/fonts
  COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
  DEPENDS ${dayvane_runtime_dlls} ${dayvane_runtime_fonts}
  COMMENT "Copying the Windows run time beside dayvane.exe"
  VERBATIM)
add_custom_target(dayvane_windows_runtime ALL DEPENDS ${stamp})
