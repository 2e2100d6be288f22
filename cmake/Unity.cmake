# Unity builds: a target's sources are compiled in batches, so the headers and template
# instantiations they share are compiled once per batch instead of once per file. Files of one
# batch share a translation unit, so their file-local names must not collide.
option(RF_UNITY_BUILD "Compile the large targets' sources in batches" ON)
set(RF_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")

function(rf_unity_build target)
  if(RF_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${RF_UNITY_BATCH_SIZE})
    # GCC takes an included source for a header and warns when a class of one uses a file-local
    # type of its own, which is sound in a source.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()
