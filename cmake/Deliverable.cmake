# Marks a target as a deliverable: it gets the project version in an ELF note
# (".note.mirvanel.version") that GetFileVersion reads without loading the file.
set(MIRVANEL_VERSION_NOTE_SRC ${CMAKE_BINARY_DIR}/generated/version_note.c)
configure_file(${CMAKE_SOURCE_DIR}/cmake/version_note.c.in ${MIRVANEL_VERSION_NOTE_SRC} @ONLY)

function(mirvanel_deliverable target)
  target_sources(${target} PRIVATE ${MIRVANEL_VERSION_NOTE_SRC})
endfunction()

# A plug-in: plug_<name>.so in the program's plugin/ folder, no "lib" prefix.
function(mirvanel_plugin target)
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${MIRVANEL_PLUGIN_DIR})
  mirvanel_deliverable(${target})
endfunction()
