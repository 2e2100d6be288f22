# Debug builds and RelWithDebInfo carry line tables only (-g1): function names, files and lines for
# sanitizer reports and back-traces, at a fraction of full debug information's compile and link
# time. RF_FULL_DEBUG_INFO=ON keeps the full -g, with variables and types, for a debugger.
option(RF_FULL_DEBUG_INFO "Full debug information (-g) instead of line tables (-g1)" OFF)
if(NOT RF_FULL_DEBUG_INFO)
  foreach(lang C CXX)
    foreach(config DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_${config}
                           "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
endif()
