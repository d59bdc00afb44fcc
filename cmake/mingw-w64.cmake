# Cross-compiles the Windows host, its plugins and tests with MinGW-w64; CTest runs them in Wine.
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The -posix compilers carry std::thread and std::mutex. The host, its plugins and tests link
# statically and need no MinGW run-time DLLs; the Qt engine and the app library (built with the
# Windows SDK) use the shared run time that Qt's DLLs use (host/windows/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DAYVANE_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${DAYVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DAYVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DAYVANE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DAYVANE_MINGW_TRIPLE})
# The Windows SDK (Qt, SQLite, SQLiteCpp, libical, QCoro; scripts/deps-windows.sh prints its
# folder): -DDAYVANE_WINDOWS_SDK=<folder> makes its packages findable, with the build machine's
# Qt tools (moc, rcc, uic of the same version) doing the host side.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DAYVANE_WINDOWS_SDK)
if(DAYVANE_WINDOWS_SDK)
  list(APPEND CMAKE_FIND_ROOT_PATH ${DAYVANE_WINDOWS_SDK})
  list(APPEND CMAKE_PREFIX_PATH ${DAYVANE_WINDOWS_SDK})
  set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt (moc, rcc, uic)")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake packages of the build machine's Qt")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

find_program(DAYVANE_WINE wine)
if(DAYVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DAYVANE_WINE})
endif()
