# RF_INSTRUMENT_COMPILE_FLAGS and RF_INSTRUMENT_LINK_FLAGS hold what is added here, for code built
# outside this project that loads into its processes (the game's module).
set(RF_INSTRUMENT_COMPILE_FLAGS "")
set(RF_INSTRUMENT_LINK_FLAGS "")
if(RF_SANITIZE)
  set(RF_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  list(APPEND RF_INSTRUMENT_COMPILE_FLAGS ${RF_SANITIZER_FLAGS})
  list(APPEND RF_INSTRUMENT_LINK_FLAGS ${RF_SANITIZER_FLAGS})
endif()
if(RF_TSAN)
  list(APPEND RF_INSTRUMENT_COMPILE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  list(APPEND RF_INSTRUMENT_LINK_FLAGS -fsanitize=thread)
endif()
if(RF_FUZZ)
  # The fuzz build instruments everything for coverage and checks memory as it goes. Clang 14's
  # function-type check cannot encode its prologue for some coroutine code, so it is left out.
  list(APPEND RF_INSTRUMENT_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize=function -fno-omit-frame-pointer)
  list(APPEND RF_INSTRUMENT_LINK_FLAGS -fsanitize=address,undefined)
endif()
add_compile_options(${RF_INSTRUMENT_COMPILE_FLAGS})
add_link_options(${RF_INSTRUMENT_LINK_FLAGS})
