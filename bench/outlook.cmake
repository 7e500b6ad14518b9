# The Outlook sync benchmark runs the engine against the in-memory Outlook.
if(TARGET outlook_sync_bench AND TARGET tavrin_outlook_standin)
  target_link_libraries(outlook_sync_bench PRIVATE tavrin_outlook_standin)
endif()
