# What ships is built from production sources only: no program or library it is made of
# compiles a file from a tests/ folder or a *_test.cc, or links a test-support library.
set(POS_PRODUCTION_TARGETS
  pos_foundation pos_pictures
  dbfeeder_core dbfeeder
  labelsvc_core labelsvc labels_core labels
  periphsvc_code_tables periphsvc_logic periphsvc
  pinpad_core pinpadsvc
  fetchsvc_core fetchsvc
  jobview_core jobview)
set(POS_TEST_SUPPORT_TARGETS
  pos_test_support pos_test_pictures labels_test_support pinpad_simulator fetchsvc_test_peers)

function(pos_check_production_sources)
  foreach(target IN LISTS POS_PRODUCTION_TARGETS)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "(^|/)tests/|_test\\.cc$")
        message(FATAL_ERROR "${target} compiles the test source ${source}")
      endif()
    endforeach()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    foreach(library IN LISTS libraries)
      if(library IN_LIST POS_TEST_SUPPORT_TARGETS)
        message(FATAL_ERROR "${target} links the test support ${library}")
      endif()
    endforeach()
  endforeach()
endfunction()
