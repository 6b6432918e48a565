# Checking recordings, installing and the Debian package.

# gif-check reads recordings back for the end-to-end tests.
add_executable(gif-check tools/runner/gif_check.cpp tools/runner/gif_reader.cpp)
target_include_directories(gif-check PRIVATE tools)
target_link_libraries(gif-check PRIVATE flyby_runtime GIF::GIF)

if(FLYBY_TESTS)
    add_executable(test_gif_recorder tests/runner/test_gif_recorder.cpp
        tools/runner/gif_recorder.cpp tools/runner/gif_reader.cpp)
    target_include_directories(test_gif_recorder PRIVATE tools tests)
    target_link_libraries(test_gif_recorder PRIVATE flyby_runtime GIF::GIF GTest::gtest
        GTest::gtest_main)
    gtest_discover_tests(test_gif_recorder DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "unit;record" TIMEOUT 120)
endif()
