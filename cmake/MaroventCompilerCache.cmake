# Compiles through ccache when it is installed, set up so that a clone in another folder reuses
# the objects of this one: paths below the checkout are hashed relative to it (CCACHE_BASEDIR),
# and the line tables name the checkout "." (-fdebug-prefix-map), so that the working folder,
# which ccache hashes for objects with debug info, reads the same in every clone. The
# precompiled headers need the sloppiness: their defines and time macros are checked by the
# compiler, and a header compiled during the build is newer than the build's start; and a
# header is compiled afresh, its old .gch removed first (pch-fresh-launch), as in a new clone.
# MAROVENT_CCACHE=OFF, or a launcher of one's own, leaves the compiler alone.
option(MAROVENT_CCACHE "Compile through ccache when it is installed" ON)
find_program(MAROVENT_CCACHE_PROGRAM ccache)
mark_as_advanced(MAROVENT_CCACHE_PROGRAM)

if(MAROVENT_CCACHE AND MAROVENT_CCACHE_PROGRAM
   AND (NOT CMAKE_CXX_COMPILER_LAUNCHER OR CMAKE_CXX_COMPILER_LAUNCHER MATCHES "(^|/)ccache$"))
  set(launcher ${CMAKE_CURRENT_LIST_DIR}/pch-fresh-launch env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${MAROVENT_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
