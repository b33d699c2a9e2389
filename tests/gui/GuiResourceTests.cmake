# Tests of the editor's palette and embedded resources. One binary; ctest runs the tests that need no
# display as they are and the drawing tests (suites ending in "OnDisplay") on a display, a private Xvfb when
# DISPLAY is not set.
file(GLOB_RECURSE VIRMOL_GUI_RESOURCE_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/palette/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/resources/*.cpp)
add_executable(virmol_gui_resource_tests ${VIRMOL_GUI_RESOURCE_TEST_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/GuiTestMain.cpp)
target_include_directories(virmol_gui_resource_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(virmol_gui_resource_tests PRIVATE virmol_gui_resources GTest::gtest)
gtest_discover_tests(virmol_gui_resource_tests
  TEST_FILTER "-*OnDisplay.*"
  PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60
  ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:")
add_test(NAME gui.resources_on_display
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/run-with-display.sh
    $<TARGET_FILE:virmol_gui_resource_tests> --gtest_filter=*OnDisplay.*)
set_tests_properties(gui.resources_on_display PROPERTIES LABELS gui ${VIRMOL_ON_A_DISPLAY} TIMEOUT ${VIRMOL_GUI_TEST_TIMEOUT})
