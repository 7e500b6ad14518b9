# The alarm window's end-to-end test: the stand-in task program, and a sound
# device that records into a file (ALSA's file plugin behind the default PCM;
# Wine plays through ALSA when it finds no other sound server).
if(TARGET alarm_window_e2e_wintest)
  set(alarm_sound_out ${CMAKE_BINARY_DIR}/alarm-sound.raw)
  file(WRITE ${CMAKE_BINARY_DIR}/alarm-sound.asoundrc
"pcm.!default { type file slave.pcm \"null\" file \"${alarm_sound_out}\" format \"raw\" }\n")
  add_dependencies(alarm_window_e2e_wintest task_recorder)
  set_property(TEST wine.alarm_window_e2e_wintest APPEND PROPERTY ENVIRONMENT
    "TAVRIN_TASK_RECORDER=$<TARGET_FILE:task_recorder>"
    "TAVRIN_SOUND_OUT=${alarm_sound_out}"
    "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:${CMAKE_BINARY_DIR}/alarm-sound.asoundrc")
endif()
