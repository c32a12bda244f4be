# The browser program: the desktop shell's window and session code driven by the page's frame
# callback, the web backend beside the desktop's SDL one (SDL's browser port does the canvas,
# input and Web Audio), linked to skybus.js + skybus.wasm + skybus.data for web/index.html.
list(FILTER app_srcs EXCLUDE REGEX ".*/(Game|QuitSignals)\\.cpp$")
file(GLOB web_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/backends/web/*.cpp")
add_executable(skybus ${app_srcs} ${web_srcs})
target_link_libraries(skybus PRIVATE skybus_menus skybus_gameplay skybus_gl skybus_desktop)
set_target_properties(skybus PROPERTIES SUFFIX ".js" LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/skybus-library.js")
target_link_options(skybus PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_skybus_begin,_skybus_run_script,_skybus_demo_script,_skybus_script_status,_skybus_frame_stats,_skybus_pref,_skybus_sync_again,_skybus_object_center,_skybus_bus_state,_skybus_set_quality
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,UTF8ToString
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/skybus-library.js"
  # SHELL: keeps the repeated option from being folded into one.
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${SKYBUS_FONT}@${SKYBUS_FONT}"
  "SHELL:--preload-file ${SKYBUS_BOLD_FONT}@${SKYBUS_BOLD_FONT}"
  "SHELL:--exclude-file *.py")
# The page and its loader sit beside the program.
add_custom_command(TARGET skybus POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/web/index.html"
          "$<TARGET_FILE_DIR:skybus>/index.html")
