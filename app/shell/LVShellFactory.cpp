/*
 * Default bodies of the factory: each create call returns an object fresh from new as a raw
 * pointer and keeps no copy of it, so the caller takes it over. Context goes in through the
 * constructors: the main control for the time axis editor and the explorer, the project for the
 * export, DVD and thumbnail windows. The two transition calls make nothing here and pass straight
 * on to the factory that CSegueloFactory hands out.
 */
#include "LVShellFactory.h"

#include "DVDCreatorControl.h"
#include "LVAboutControl.h"
#include "LVExplorerControl.h"
#include "LVExplorerModel.h"
#include "LVExportVideoCtrl.h"
#include "LVPreviewControl.h"
#include "LVProjectManagerControl.h"
#include "LVThumbnailSetControl.h"
#include "LVTimeAxisEditorControl.h"

#include "CSegueloFactory.h"

LVShellFactory::~LVShellFactory() = default;

void LVShellFactory::initTransition()
{
    CSegueloFactory::GetTransitionFactory()->initTransition();
}

void LVShellFactory::finishTransition()
{
    // Asks CSegueloFactory again, since this class has no field to keep the pointer from
    // initTransition().
    CSegueloFactory::GetTransitionFactory()->finishTransition();
}

LVExplorerModel* LVShellFactory::createExplorerModel()
{
    return new LVExplorerModel;
}

LVProjectManagerControl* LVShellFactory::createProjectManager()
{
    return new LVProjectManagerControl;
}

LVAboutControl* LVShellFactory::createAbout()
{
    return new LVAboutControl;
}

LVTimeAxisEditorControl* LVShellFactory::createTimeAxisEditor(ILVMainControl* mainControl)
{
    return new LVTimeAxisEditorControl(mainControl);
}

LVPreviewControl* LVShellFactory::createPreview()
{
    return new LVPreviewControl;
}

LVExplorerControl* LVShellFactory::createExplorerControl(ILVMainControl* mainControl)
{
    return new LVExplorerControl(mainControl);
}

LVExportVideoCtrl* LVShellFactory::createExportWizard(CLVSlideshowManager* project)
{
    return new LVExportVideoCtrl(project);
}

DVDCreatorControl* LVShellFactory::createDVDCreator(CLVSlideshowManager* project)
{
    return new DVDCreatorControl(project);
}

LVThumbnailSetControl* LVShellFactory::createThumbnailChooser(CLVSlideshowManager* project)
{
    return new LVThumbnailSetControl(project);
}
