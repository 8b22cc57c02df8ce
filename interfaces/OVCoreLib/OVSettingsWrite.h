#pragma once
// Settings files (the INI form QSettings reads) written through the atomic
// writer: the change is applied to a copy in this process's private
// temporary folder, checked whole by reading it back, and only then put in
// place. Under a limit on file size or on a full disk the old file stays
// byte for byte and the log says why, where a settings object alone would
// leave the file cut at the limit and report no error. A file holding a line
// a settings object cannot read (a key cut short) is written with what it
// could read and the change, its old bytes first kept beside it as
// "<name> (damaged).<ext>" with a log line. A file reached through a link
// is written where the link leads; the link stays.
#include "OVCoreExport.h"

#include <QSettings>
#include <QString>

#include <functional>
#include <string>

// Applies change to the settings at path and writes them. False when they
// could not be written (the old file kept, a log line naming the failure);
// why (optional) then holds the reason in the system's words.
OVCORE_EXPORT bool OVWriteSettings(const QString& path, const std::function<void(QSettings&)>& change,
                                   std::string* why = nullptr);

// The file a default settings object of the application reads and writes
// (organisation and application names as set on the application).
OVCORE_EXPORT QString OVApplicationSettingsPath();
