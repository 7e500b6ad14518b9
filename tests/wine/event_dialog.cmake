# The event dialog test reads mydata.bdy with the independent reader of
# tests/wine/tools (a Linux Python script started through Wine).
target_compile_definitions(event_dialog_wintest PRIVATE
  BDY_READ_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tools/bdy_read.py")
