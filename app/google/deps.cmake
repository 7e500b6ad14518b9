# Repeat rules travel as iCalendar text; the category filter parses category texts.
target_link_libraries(tavrin_google PUBLIC tavrin_ical tavrin_categories tavrin_common)
