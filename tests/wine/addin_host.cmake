# The add-in inside the stand-in Outlook host under Wine: regsvr32 registers a
# copy of the real hloaddin.dll (with tvoutlcn.dll and tvnotif.dll beside it),
# outlook_host.exe loads it by class ID and plays a script while the real
# TavrinTest.exe runs on the same calendar.
add_dependencies(addin_host_wintest hloaddin tvoutlcn tvnotif outlook_host mapi32_standin)
target_compile_definitions(addin_host_wintest PRIVATE
  HLOADDIN_DLL="$<TARGET_FILE:hloaddin>" TVOUTLCN_DLL="$<TARGET_FILE:tvoutlcn>"
  TVNOTIF_DLL="$<TARGET_FILE:tvnotif>" OUTLOOK_HOST_EXE="$<TARGET_FILE:outlook_host>"
  MAPI32_STANDIN_DLL="$<TARGET_FILE:mapi32_standin>")
target_link_libraries(addin_host_wintest PRIVATE shell32 advapi32)
