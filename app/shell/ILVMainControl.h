#pragma once
// What the main window controller lends to the panes it creates (editors,
// explorer, wizards): the open project, the resource library, the panes and
// the main window, and the few commands that keep the window in step.
// Header-only, so the panes include it without linking the shell, and tests
// answer it with a fake. Everything here is called on the main thread.
//
// Senders are the calling controller itself (panes are QObjects); nullptr
// stands for "no sender". The controller owns everything it returns; callers
// never delete it and never keep a pointer longer than the controller lives.

class QObject;
class QWidget;
class CLVSlideshowManager;
class CLVRcLibrary;
class ILVPreview;
class LVExplorerModel;
class LVExplorerControl;
class LVTimeAxisEditorControl;

class ILVMainControl {
public:
    virtual ~ILVMainControl() = default;

    // The main window: parent of every sheet the panes open.
    virtual QWidget* m_wndMainWindow() const = 0;
    // The preview pane with its embedded player.
    virtual ILVPreview* m_lvPreviewControl() const = 0;
    // The explorer model; it owns the resource library for the whole run.
    virtual LVExplorerModel* m_explorerModel() const = 0;
    virtual LVExplorerControl* m_lvExplorerControl() const = 0;
    virtual LVTimeAxisEditorControl* m_lvTimeAxisEditorControl() const = 0;

    // The open project, held by value in the controller: the address stays
    // valid for the controller's whole life. Callers find the selected
    // slideshow afresh (getSelect) on every call rather than keeping it.
    virtual CLVSlideshowManager* getSlideshowManager() = 0;
    // The explorer model's resource library, so the editors need not know
    // the explorer.
    virtual CLVRcLibrary* getRcLibrary() = 0;

    // Keeps one selection in the window: a sender other than the explorer
    // clears the explorer's selection; the explorer as sender clears the
    // editor pane's.
    virtual void upDateSelect(QObject* sender) = 0;
    // Refreshes the other side: nullptr refreshes both, the explorer as
    // sender refreshes the editor pane, any other sender the explorer.
    virtual void UpDateView(QObject* sender) = 0;
    // Puts the selected slideshow's thumbnail on its tab.
    virtual void setSlideShowThumbnail() = 0;
    // Enables or disables the main menu, all but its first and last two
    // menus (around a recording, an export, a file panel).
    virtual void setEnableMenuItem(bool enable) = 0;
    // Shows the explorer (true) or folds it to a 16-pixel strip and widens
    // the preview (false).
    virtual void setShowExplorerView(bool show) = 0;
    // The export and DVD wizards' close actions: the end of converting.
    virtual void endExportvideoFile() = 0;
    virtual void endBurnDVD() = 0;
};
