# The sync notice under Wine: the test is the synchronising program (it loads
# the real tvnotif.dll) and drives the real TavrinTest.exe; sync_peer.exe plays
# a peer that dies during its run.
add_dependencies(sync_notice_wintest tvnotif sync_peer)
target_compile_definitions(sync_notice_wintest PRIVATE
  TVNOTIF_DLL="$<TARGET_FILE:tvnotif>" SYNC_PEER_EXE="$<TARGET_FILE:sync_peer>")
