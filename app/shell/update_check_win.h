// The update check of the main window: once a day, five minutes after the
// day's start point, an HTTPS request to the update host asks whether a newer
// version exists; when one does, the user is asked whether to open the
// download page. The request runs on a worker thread; everything else (the
// settings store, the question) stays on the user-interface thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "app/shell/logic/update_check.h"

namespace tavrin {

struct UpdateRequestCancel;

class UpdateChecker {
public:
    UpdateChecker();
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // At the end of the main window's creation: the start time, and the data
    // folder that holds the answer when no temporary file name can be made.
    void start(const std::string& dataFolder);
    // Timer step: stores the result of a finished check and starts the check
    // at the day's check point when it is due.
    void scheduleTick();
    // Timer step: asks about a newer version once the window is shown.
    void promptTick(HWND mainWindow);
    // At exit: cuts a running request short, waits for the worker and stores
    // its result, so that the process never ends under it.
    void waitForWorker();

private:
    UpdateCheckSchedule schedule_;
    std::shared_ptr<UpdateRequestCancel> cancel_;
    std::thread worker_;
    std::string dataFolder_;
};

}  // namespace tavrin
