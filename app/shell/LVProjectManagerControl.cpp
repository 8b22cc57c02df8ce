#include "LVProjectManagerControl.h"

#include <OVUI/OVRecentDocuments.h>

LVProjectManagerControl::LVProjectManagerControl(QObject* parent) : QObject(parent) {}

LVProjectManagerControl::~LVProjectManagerControl() = default;

void LVProjectManagerControl::showProjectWindow(CLVSlideshowManager*) {}

void LVProjectManagerControl::upDataRecentProject(const QString& path)
{
    OVRecentDocuments::note(path);
}
