# The Outlook sync libraries under Wine: the test loads the real hloaddin.dll,
# which brings in tvoutlcn.dll, and runs syncs through their exports against
# the in-memory Outlook stand-in.
target_link_libraries(outlook_sync_wintest PRIVATE tavrin_outlook_standin advapi32)
add_dependencies(outlook_sync_wintest hloaddin tvoutlcn tvnotif)
target_compile_definitions(outlook_sync_wintest PRIVATE
  HLOADDIN_DLL="$<TARGET_FILE:hloaddin>" TVOUTLCN_DLL="$<TARGET_FILE:tvoutlcn>"
  TVNOTIF_DLL="$<TARGET_FILE:tvnotif>")
