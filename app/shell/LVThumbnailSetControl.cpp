/*
 * Keeps the project and parent it is given; the default destructor suffices.
 */
#include "LVThumbnailSetControl.h"

LVThumbnailSetControl::LVThumbnailSetControl(CLVSlideshowManager* project, QObject* parent)
    : QObject(parent), m_project(project)
{
}

LVThumbnailSetControl::~LVThumbnailSetControl() = default;
