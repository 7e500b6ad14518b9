// The audio clip's platform on Windows: the "Attach WAV Prompt" dialog, the
// recorders started by full path, the recorder's window looked for among
// the windows of its own process, the recording instructions beside it, and
// "Browse for Sound File".
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "app/mail/audio_clip.h"

namespace tavrin {

// The platform for one recording over the owner window; dialogId gives the
// dialog-size variant of a dialog.
std::unique_ptr<ClipRecorderPlatform> windowsClipRecorder(HINSTANCE instance, HWND owner,
                                                          std::function<int(int)> dialogId);
// The machine's folders the recorders live in, and the user's documents.
ClipFolders windowsClipFolders(const std::string& dataFolder);

}  // namespace tavrin
