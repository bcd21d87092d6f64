# Helpers shared by the folder CMakeLists: one source list per folder, taken
# from the files present, so that a new file needs no edit of the list.

# Precompiled headers: each workbench library and test program parses these
# once, not once a source file. The Qt set is the headers the workbench's
# sources include most; the test programs add GoogleTest's.
set(ZOLVA_QT_PCH
  <QString> <QStringList> <QObject> <QPointer> <QWidget> <QApplication>
  <QMainWindow> <QMdiArea> <QMdiSubWindow> <QDialog> <QLabel> <QLineEdit>
  <QPushButton> <QVBoxLayout> <QHBoxLayout> <QPlainTextEdit> <QScrollBar>
  <QFileInfo> <QDir> <QFile> <QRect> <QScreen> <QPainter> <QFont>)
set(ZOLVA_GTEST_PCH <gtest/gtest.h> <gmock/gmock.h>)

# zolva_precompile(<target> <headers...>): the target's precompiled header.
# GCC before 13 drops the diagnostic pragmas of a header when it precompiles
# it, so the warnings that libstdc++ silences in its own string code come back
# as false alarms in every user; those warnings go off on such targets.
function(zolva_precompile target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
      -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# zolva_sources(<out-var> [folder]): the .cpp files of a folder.
function(zolva_sources out)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 1)
    set(dir ${ARGV1})
  endif()
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zolva_test_folder(<name> LIBS <libs...>): one test program of every
# *_test.cpp in the current folder, registered with CTest case by case.
function(zolva_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zolva_test_support)
  target_compile_definitions(${name} PRIVATE
    ZOLVA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZOLVA_EXAMPLES="${PROJECT_SOURCE_DIR}/examples"
    ZOLVA_BINDIR="${CMAKE_BINARY_DIR}/bin")
  # Qt test folders pass Qt6::Test: they take the Qt headers too.
  if("Qt6::Test" IN_LIST ARG_LIBS)
    zolva_precompile(${name} ${ZOLVA_GTEST_PCH} ${ZOLVA_QT_PCH} <QTest>)
  else()
    zolva_precompile(${name} ${ZOLVA_GTEST_PCH})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# zolva_qt_library(<name> "<sources>" <libs...>): a static library of the workbench's folders,
# an interface library while the folder has no source yet, so that its users always link.
function(zolva_qt_library name sources)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    zolva_precompile(${name} ${ZOLVA_QT_PCH})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
