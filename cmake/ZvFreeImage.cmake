# FreeImage (Debian libfreeimage-dev ships no CMake package): link zv::freeimage where it is used.
include_guard(GLOBAL)

find_path(ZV_FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(ZV_FREEIMAGE_LIBRARY freeimage REQUIRED)
add_library(zv_freeimage INTERFACE)
add_library(zv::freeimage ALIAS zv_freeimage)
target_include_directories(zv_freeimage SYSTEM INTERFACE ${ZV_FREEIMAGE_INCLUDE_DIR})
target_link_libraries(zv_freeimage INTERFACE ${ZV_FREEIMAGE_LIBRARY})
