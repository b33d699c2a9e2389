# The standalone program: its host parts with the test driver and the fake MIDI inputs (unit, no display), and
# the program itself, started as a process (label jack, against a JACK server each test starts and stops;
# the program's frame needs a display, which scripts/test.sh provides).
add_executable(virmol_solo_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/standalone/CHostAsioSystemTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/standalone/CHostMidiSystemTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/standalone/CPluginProxyTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/standalone/CHostConfigurationTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/AllocationCounter.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/SysCallCounter.cpp)
# The real-time counters replace C library functions, for the libraries' calls too.
set_target_properties(virmol_solo_tests PROPERTIES ENABLE_EXPORTS ON)
target_include_directories(virmol_solo_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(virmol_solo_tests PRIVATE virmol_solo virmol_solo_io_test_support GTest::gtest)
if(VIRMOL_TSAN)
  # Where the driver's, the audio and the MIDI threads meet the main thread.
  gtest_discover_tests(virmol_solo_tests
    TEST_FILTER "CHostAsioSystemTest.*:CHostMidiSystemTest.Messages*:-CHostAsioSystemTest.ABlockAllocates*"
    PROPERTIES LABELS threads DISCOVERY_TIMEOUT 60)
else()
  gtest_discover_tests(virmol_solo_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endif()

add_executable(virmol_solo_process_tests ${CMAKE_CURRENT_SOURCE_DIR}/standalone/program/VirmolSoloProcessTest.cpp)
target_include_directories(virmol_solo_process_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(virmol_solo_process_tests PRIVATE virmol_solo_io_test_support virmol_guihost GTest::gtest_main)
add_dependencies(virmol_solo_process_tests VirmolSolo)
target_compile_definitions(virmol_solo_process_tests PRIVATE
  VIRMOL_SOLO_PATH="$<TARGET_FILE:VirmolSolo>"
  VIRMOL_GUI_ARTEFACTS_DIR="${CMAKE_CURRENT_BINARY_DIR}/gui-artefacts")
# Each on the display in DISPLAY or a private Xvfb, one at a time (one screen, one JACK server at a time).
foreach(solo_test IN ITEMS
    PlaysTheJackSequencersNotesOnceAndSavesItsStateAtSigterm:jack
    AJackServerThatComesBackIsPlayedThroughAgainWithoutAnyInput:jack
    AConnectionMadeByHandSurvivesAChangeOfTheServersPeriod:jack
    SigtermWithTheMidiDialogOpenEndsItAndSavesTheRenamedProgram:jack
    SigtermWithABoxOpenEndsItAndSavesTheRenamedProgram:jack
    AFirstStartWithoutSettingsOffersTheDriverDialogAndRunsWithoutAudio:gui
    SigtermDuringTheFirstStartsDriverDialogEndsItAndTheProgram:gui
    ASecondStartOfTheSameUserIsRefusedWithoutAJackServer:gui
    RunsOnTheNullDriverWithItsEditorShown:gui)
  string(REPLACE ":" ";" solo_parts ${solo_test})
  list(GET solo_parts 0 solo_name)
  list(GET solo_parts 1 solo_label)
  add_test(NAME VirmolSoloProcessTest.${solo_name}
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/run-with-display.sh
      $<TARGET_FILE:virmol_solo_process_tests> --gtest_filter=VirmolSoloProcessTest.${solo_name})
    if(solo_label STREQUAL "gui")
    set_tests_properties(VirmolSoloProcessTest.${solo_name} PROPERTIES LABELS gui ${VIRMOL_ON_A_DISPLAY} TIMEOUT 300)
  else()
    set_tests_properties(VirmolSoloProcessTest.${solo_name} PROPERTIES LABELS ${solo_label} RUN_SERIAL TRUE TIMEOUT 300)
  endif()
endforeach()

# The frame with the editor inside, in process: the test program is the wxWidgets host. Needs a display.
add_executable(virmol_solo_gui_tests ${CMAKE_CURRENT_SOURCE_DIR}/standalone/frame/CHostPluginFrameTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/standalone/frame/CHostDriverPanelDialogTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/GuiTestMain.cpp)
target_include_directories(virmol_solo_gui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(virmol_solo_gui_tests PRIVATE virmol_solo virmol_solo_io_test_support GTest::gtest)
virmol_runs_on_a_display(virmol_solo_gui_tests)
gtest_discover_tests(virmol_solo_gui_tests PROPERTIES LABELS gui ${VIRMOL_ON_A_DISPLAY} TIMEOUT 300 DISCOVERY_TIMEOUT 60)
