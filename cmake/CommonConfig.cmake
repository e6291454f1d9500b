# One place for the build settings every target of the project shares.
add_library(wb_config INTERFACE)
target_compile_features(wb_config INTERFACE cxx_std_20)
target_compile_options(wb_config INTERFACE -Wall -Wextra -Wpedantic
  # Designated initialisers of patch structs leave the other fields defaulted on purpose.
  -Wno-missing-field-initializers)
# In a unity build (WB_UNITY) every source is an included file, so GCC takes the types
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


# Nine tenths of a file's compile time go to the Qt, JSON and test headers it includes, parsed again for every
# file: each target parses the ones most of its files need once, before its own files (in every build, so what
# compiles here compiles everywhere). CORO adds the coroutine task's header, WIDGETS the widget headers, TESTS the
# test framework's, HTTP the loopback server's.
option(WB_PCH "Precompile the common library headers of each target" ON)
function(wb_precompile_headers target)
  if(NOT WB_PCH)
    return()
  endif()
  cmake_parse_arguments(P "CORO;WIDGETS;TESTS;HTTP" "" "" ${ARGN})
  set(headers <QObject> <QString> <QStringList> <QList> <QHash> <QPointer> <QTimer> <QUrl> <QDateTime>
    <nlohmann/json.hpp> <algorithm> <functional> <map> <memory> <optional> <string> <vector>)
  if(P_CORO)
    list(APPEND headers <qcoro/qcorotask.h>)
  endif()
  if(P_WIDGETS)
    list(APPEND headers <QWidget> <QApplication> <QLabel> <QPushButton> <QLineEdit> <QBoxLayout> <QScrollArea>
      <QPainter> <QPainterPath> <QMouseEvent>)
  endif()
  if(P_TESTS)
    list(APPEND headers <gtest/gtest.h> <QTest>)
  endif()
  if(P_HTTP)
    list(APPEND headers <httplib.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
