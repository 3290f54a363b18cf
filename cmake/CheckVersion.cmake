# Run as a test (cmake -P): the files that cannot take the version from the
# build (the version history, the README) name the release the build is,
# and the files the build makes carry it. Arguments: PV_SOURCE_DIR,
# PV_BINARY_DIR, PV_VERSION, PV_RELEASE_TEXT, PV_RELEASE_DATE, PV_METAINFO.
set(pv_faults "")
macro(pv_fault text)
  string(APPEND pv_faults "  ${text}\n")
endmacro()

# The newest entry of the version history is the release itself.
file(STRINGS ${PV_SOURCE_DIR}/desktop/Versionslog.txt pv_entries REGEX "^Version ")
list(GET pv_entries 0 pv_newest)
string(STRIP "${pv_newest}" pv_newest)
if(NOT pv_newest STREQUAL "Version ${PV_RELEASE_TEXT}")
  pv_fault("desktop/Versionslog.txt begins with '${pv_newest}', not 'Version ${PV_RELEASE_TEXT}'")
endif()

# The README's title and the package it tells to install.
file(READ ${PV_SOURCE_DIR}/README.md pv_readme)
if(NOT pv_readme MATCHES "^# Pelko Vivozav ([^\n]*)\n")
  pv_fault("README.md has no title '# Pelko Vivozav <version>'")
elseif(NOT CMAKE_MATCH_1 STREQUAL PV_VERSION)
  pv_fault("README.md's title names version '${CMAKE_MATCH_1}', not '${PV_VERSION}'")
endif()
string(REGEX MATCHALL "pelkovivozav_[^_ ]*_" pv_packages "${pv_readme}")
foreach(pv_package ${pv_packages})
  if(NOT pv_package STREQUAL "pelkovivozav_${PV_VERSION}_")
    pv_fault("README.md names the package '${pv_package}...', not 'pelkovivozav_${PV_VERSION}_...'")
  endif()
endforeach()

# What the build made of the version.
file(READ ${PV_METAINFO} pv_metainfo)
string(FIND "${pv_metainfo}" "<release version=\"${PV_VERSION}\" date=\"${PV_RELEASE_DATE}\"/>" pv_at)
if(pv_at LESS 0)
  pv_fault("${PV_METAINFO} has no release ${PV_VERSION} of ${PV_RELEASE_DATE}")
endif()
file(STRINGS ${PV_BINARY_DIR}/generated/PvConfig.h pv_config REGEX "^#define PV_VERSION ")
if(NOT pv_config STREQUAL "#define PV_VERSION \"${PV_VERSION}\"")
  pv_fault("PvConfig.h says '${pv_config}'")
endif()

# No source of the program writes the version by hand.
string(REPLACE "." "\\." pv_pattern "${PV_VERSION}")
file(GLOB_RECURSE pv_sources
  ${PV_SOURCE_DIR}/app/* ${PV_SOURCE_DIR}/addressbook/* ${PV_SOURCE_DIR}/desktop/* ${PV_SOURCE_DIR}/logs/*
  ${PV_SOURCE_DIR}/messages/* ${PV_SOURCE_DIR}/platform/* ${PV_SOURCE_DIR}/service/* ${PV_SOURCE_DIR}/settings/*
  ${PV_SOURCE_DIR}/resources/*.ui ${PV_SOURCE_DIR}/scripts/*)
list(FILTER pv_sources EXCLUDE REGEX "/Versionslog\\.txt$")
foreach(pv_source ${pv_sources})
  file(STRINGS ${pv_source} pv_lines REGEX "(^|[^0-9.])${pv_pattern}([^0-9]|$)")
  if(pv_lines)
    file(RELATIVE_PATH pv_name ${PV_SOURCE_DIR} ${pv_source})
    pv_fault("${pv_name} writes the version by hand: ${pv_lines}")
  endif()
endforeach()

if(pv_faults)
  message(FATAL_ERROR "The release is ${PV_RELEASE_TEXT}, but:\n${pv_faults}")
endif()
message(STATUS "Every place agrees on ${PV_RELEASE_TEXT}")
