if(RF_SANITIZE)
  set(RF_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${RF_SANITIZER_FLAGS})
  add_link_options(${RF_SANITIZER_FLAGS})
endif()
if(RF_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(RF_FUZZ)
  # The fuzz build instruments everything for coverage and checks memory as it goes. Clang 14's
  # function-type check cannot encode its prologue for some coroutine code, so it is left out.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
