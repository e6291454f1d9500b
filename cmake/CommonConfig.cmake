# One place for the build settings every target of the project shares.
add_library(wb_config INTERFACE)
target_compile_features(wb_config INTERFACE cxx_std_20)
target_compile_options(wb_config INTERFACE -Wall -Wextra -Wpedantic
  # Designated initialisers of patch structs leave the other fields defaulted on purpose.
  -Wno-missing-field-initializers)
# In a unity build (WB_UNITY, the instrumented test pass) every source is an included file, so GCC takes the types
# of a file's anonymous namespace in its coroutine frames for types of a header.
if(WB_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(wb_config INTERFACE -Wno-subobject-linkage)
endif()
if(WB_WERROR)
  target_compile_options(wb_config INTERFACE -Werror)
endif()
target_compile_definitions(wb_config INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_USE_QSTRINGBUILDER)
if(WB_SANITIZE)
  target_compile_options(wb_config INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(wb_config INTERFACE -fsanitize=address,undefined)
endif()

