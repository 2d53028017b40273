# Read by ctest before it runs the tests: how a test gets the servers it needs.
#
# vedidu_test_servers(<test> <servers>) with servers a list of x_display (an X display with its
# window manager), jack (a JACK server) and jack_private (a name for a JACK server the test
# starts itself). Under scripts/test.sh (VEDIDU_TEST_POOL set, ctest given the script's resource
# file) each such test gets servers of its own from the script's pools, so these tests run side
# by side; support/ServerPool.cpp points the test at them. Run by hand against one display and
# one JACK server, the tests that share one run one after another instead.
function(vedidu_test_servers test servers)
    list(REMOVE_DUPLICATES servers)
    if(NOT servers)
        return()
    endif()
    if(DEFINED ENV{VEDIDU_TEST_POOL})
        list(JOIN servers ":1," group)
        set_tests_properties("${test}" PROPERTIES RESOURCE_GROUPS "${group}:1")
    else()
        set(locks "")
        list(FIND servers x_display display)
        if(display GREATER -1)
            # Another program's window on the same display can take the focus or the pointer.
            list(APPEND locks x_input x_display)
        endif()
        list(FILTER servers INCLUDE REGEX "^jack")
        if(servers)
            list(APPEND locks jack_midi)
        endif()
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
endfunction()
