#pragma once
// The application's only door into the menu designer: the DVD wizard makes it,
// embeds its view and forwards title changes; the DVD production asks it for
// the menu pages as media sources and for button geometry in DVD pixels.
//
// Made with a null video info it logs an error and stays inert: every call
// answers 0, false or null (Init answers true). The facade keeps its own copy
// of the parameters, so the caller's record may go after construction; the
// video info itself must outlive the facade.
//
// Threads: the wizard calls on the main thread. The production calls
// menuPage, getMenuCount and getPixAspect on its task thread, and setNorm,
// getBtnCount, hasNextBtn, hasPreviousBtn, getMenuTitleRect and
// getMenuButtonRect on a page's converter thread, one page at a time, while
// the designer is left alone. No lock is added.
#include "IOVMenuVideoInfo.h"

#include "OVCodecs/IOVDecoderInterface.h"
#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVGeometry.h"

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <cstdint>
#include <memory>

class PallenorControl;
class PallenorModel;
class QWidget;

// Kinds asked by getBtnCount: 0 title buttons, 1 navigation mask (bit 0 next,
// bit 1 previous), 2 play.
typedef int OVMenubtnType;
// Buttons asked by getMenuButtonRect: 0 previous, 1 play, 2 next.
typedef int OVMenuControlBtnType;

class PALLENOR_EXPORT COVMenuControl : public COVObject {
public:
    explicit COVMenuControl(const OVMenuParam* param);
    ~COVMenuControl() override;
    COVMenuControl(const COVMenuControl&) = delete;
    COVMenuControl& operator=(const COVMenuControl&) = delete;

    void SetMenuSizeProc(OVMenuSizeProc proc, int nObject, void* pObject);
    bool Init();
    QWidget* GetMenuView();
    void UpDateViewFace();
    void resetTempLate();
    bool addObject(int i);
    bool deleteObject(int i);
    bool deleteObjects(int first, int last);
    void updateVideoTitle(const char* name, int i);
    uint64_t getMenuSize();
    int getMenuCount();
    // Page i as a media source, rendered again first when it changed; null out
    // of range. The page stays the designer's: the caller clones it.
    IOVDecoderInterface* menuPage(int i);
    int getBtnCount(int page, OVMenubtnType type);
    bool hasNextBtn(int page);
    bool hasPreviousBtn(int page);
    // In DVD pixels, origin top left, each value truncated toward zero.
    COVRect getMenuTitleRect(int page, int title);
    COVRect getMenuButtonRect(int page, OVMenuControlBtnType type);
    int getPixAspect();
    void setPixAspect(int aspect);
    void setNorm(int norm);

    int getNorm();
    int getBtnCount(int page);
    bool hasPlayBtn(int) { return true; }
    IOVDecoderInterface* noneMenu();
    bool moveObject(int from, int to);
    bool switchObject(int a, int b);
    void menuReload();
    bool menuDataChanged();
    void ClearDataBuff();
    PallenorModel* GetMenuModel();
    bool ShowWindow();
    // The menu document: the root element belongs to the caller; loading gives
    // up the reader (null when inert).
    xmlNodePtr getMenuXMLData();
    void loadMenuXMLData(xmlTextReaderPtr reader);

    // The view size in use and the edit area (the view less 240 by 55).
    COVSizeEx viewSize() const { return m_param.viewSize; }
    PallenorControl* controller() const { return m_control.get(); }

private:
    bool m_valid = false;
    OVMenuParam m_param;
    std::shared_ptr<PallenorModel> m_model;
    std::unique_ptr<PallenorControl> m_control;
};
