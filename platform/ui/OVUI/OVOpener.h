#pragma once
// Opens a web page or a file with the desktop's handler. Replaceable, so
// tests see what would be opened without starting another program.
#include "OVUIExport.h"

#include <QUrl>

#include <functional>

using OVURLOpener = std::function<bool(const QUrl& url)>;

// True when the handler accepted the address.
OVUI_EXPORT bool OVOpenURL(const QUrl& url);
// An empty opener restores the desktop's (QDesktopServices::openUrl).
OVUI_EXPORT void OVSetURLOpener(OVURLOpener opener);
