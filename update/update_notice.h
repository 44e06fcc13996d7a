// The update check's notices as modal GTK dialogs.
#pragma once

#include <string>

namespace tembrix {

// Shows an informational dialog with the title as its main text and the text
// below it, brings it to the front, and waits for the answer. The buttons are
// "OK" (first and default) and, only with offerDownload, "Download"; both in
// Turkish when shellTurkish is set. Returns true when Download was chosen.
bool showUpdateNotice(const std::string& title, const std::string& text, bool offerDownload);

}  // namespace tembrix
