// The web inspector is for page authors, not for everyone who plays: it is on
// only when Tembrix starts with TEMBRIX_DEVELOPER=1.
#pragma once

namespace tembrix {

bool developerToolsWanted();

}  // namespace tembrix
