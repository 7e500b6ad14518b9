# The update imports through the iCalendar importer; the records live in the settings.
target_link_libraries(tavrin_subscriptions PUBLIC tavrin_ical tavrin_settings)
if(WIN32)
  # The download (subscription_fetch_win.cpp) and the page's time picker.
  target_link_libraries(tavrin_subscriptions PUBLIC wininet comctl32)
endif()
