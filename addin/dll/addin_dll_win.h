// What the parts of hloaddin.dll share.
#pragma once

// The settings store of the library (the registry tree of the application),
// set up on first use.
void hlEnsureSettings();
