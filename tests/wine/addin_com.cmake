# The add-in as a COM server under Wine: regsvr32 registers the real
# hloaddin.dll and the test creates it by its class ID.
target_link_libraries(addin_com_wintest PRIVATE ole32 oleaut32 uuid advapi32)
add_dependencies(addin_com_wintest hloaddin tvoutlcn tvnotif)
target_compile_definitions(addin_com_wintest PRIVATE HLOADDIN_DLL="$<TARGET_FILE:hloaddin>")
