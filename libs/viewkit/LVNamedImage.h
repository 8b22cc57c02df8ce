#pragma once
// Images looked up by name, as the old platform's named-image cache did it:
// "<name>.png" among the application's bundle resources, or one of the few
// system template images the views use ("NSAddTemplate", "NSRemoveTemplate",
// "NSStopProgressTemplate", "NSAdvanced"), drawn here. Looked up once and
// cached for the run; a name that is neither gives a null image.
// Main thread only.
#include <QImage>
#include <QString>

QImage LVNamedImage(const QString& name);
