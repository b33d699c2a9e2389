# The standalone program's audio and MIDI layers: without a sound server (unit), and against a JACK server
# that each test starts and stops itself (label jack; a server that cannot start fails the test).
file(GLOB_RECURSE VIRMOL_SOLO_IO_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/audio/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/midi/*.cpp)
set(VIRMOL_JACK_TEST_SOURCES ${VIRMOL_SOLO_IO_TEST_SOURCES})
list(FILTER VIRMOL_SOLO_IO_TEST_SOURCES EXCLUDE REGEX "/Jack[^/]*Test\\.cpp$")
list(FILTER VIRMOL_JACK_TEST_SOURCES INCLUDE REGEX "/Jack[^/]*Test\\.cpp$")
add_library(virmol_solo_io_test_support STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/support/CTestAsioDriver.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/SineAsioHost.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/CFakeMidiInBackEnd.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/JackServer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/JackCapture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/JackMidiSender.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/ChildProcess.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/AudioAnalysis.cpp)
target_include_directories(virmol_solo_io_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(virmol_solo_io_test_support PUBLIC virmol_solo_io)
add_executable(virmol_solo_io_tests ${VIRMOL_SOLO_IO_TEST_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/support/AllocationCounter.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/SysCallCounter.cpp)
set_target_properties(virmol_solo_io_tests PROPERTIES ENABLE_EXPORTS ON)
target_link_libraries(virmol_solo_io_tests PRIVATE virmol_solo_io_test_support GTest::gtest_main)
gtest_discover_tests(virmol_solo_io_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
add_executable(virmol_jack_tests ${VIRMOL_JACK_TEST_SOURCES})
target_link_libraries(virmol_jack_tests PRIVATE virmol_solo_io_test_support GTest::gtest_main)
# One at a time and beside no other test: a server without real-time scheduling on a busy machine skips
# the cycles of clients it wakes late, and the tests measure timing.
gtest_discover_tests(virmol_jack_tests PROPERTIES LABELS jack TIMEOUT 60 RUN_SERIAL TRUE DISCOVERY_TIMEOUT 60)
