#pragma once
// Makes the panes and wizards of the main window controller. The default
// makes the real classes; tests hand in a factory of recording fakes.
// Every create call runs on the main thread, except createDVDCreator, which
// runs on the worker that builds the DVD wizard.
class CLVSlideshowManager;
class DVDCreatorControl;
class ILVMainControl;
class LVAboutControl;
class LVExplorerControl;
class LVExplorerModel;
class LVExportVideoCtrl;
class LVPreviewControl;
class LVProjectManagerControl;
class LVThumbnailSetControl;
class LVTimeAxisEditorControl;

class LVShellFactory {
public:
    virtual ~LVShellFactory();

    // The transition catalogue, set up at start and finished at shut-down.
    virtual void initTransition();
    virtual void finishTransition();

    virtual LVExplorerModel* createExplorerModel();
    virtual LVProjectManagerControl* createProjectManager();
    virtual LVAboutControl* createAbout();
    virtual LVTimeAxisEditorControl* createTimeAxisEditor(ILVMainControl* mainControl);
    virtual LVPreviewControl* createPreview();
    virtual LVExplorerControl* createExplorerControl(ILVMainControl* mainControl);
    virtual LVExportVideoCtrl* createExportWizard(CLVSlideshowManager* project);
    // Worker thread: must make no widget.
    virtual DVDCreatorControl* createDVDCreator(CLVSlideshowManager* project);
    virtual LVThumbnailSetControl* createThumbnailChooser(CLVSlideshowManager* project);
};
