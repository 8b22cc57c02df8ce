#pragma once
// The designer's one model: the library read from the four library files, the
// user's menu pages laid out for the disc's titles, the page on the canvas,
// the aspect and norm of the menu and the geometry of the edit area.
//
// One model per process, held by shared pointers: a request while one lives
// returns it whatever size it asks for; after the last holder lets it go a
// new request makes a new one.
//
// Threads: the designer calls it on the main thread. A DVD production calls
// menuPage (and with it the full-size rendering) on its task thread and reads
// button counts and rectangles on converter threads while the designer is left
// alone; no lock is taken, so pages must not be edited meanwhile. The norm is
// atomic because the task sets it from converter threads.
#include "COVMenuImageLoadedRecode.h"
#include "COVMenuTemplate.h"
#include "COVTemplateNode.h"
#include "IOVMenuVideoInfo.h"
#include "OVMenuLibraryParser.h"

#include "OVCoreLib/COVList.h"

#include <QFont>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

// Designer rectangles (origin lower left, area aw x ah) to DVD pixels (720 wide).
PALLENOR_EXPORT COVRectEx scaleRectToVidoDimention(COVRectEx r, double aw, double ah, OVNorm norm);
// The installed family at points as pixels, or the fallback font ("Lucida
// Grande", DejaVu Sans here) at that size when the family is not installed.
PALLENOR_EXPORT QFont menuCaptionFont(const char* family, double points);
// 0xAARRGGBB to a colour.
PALLENOR_EXPORT QColor menuColorFromWord(unsigned int word);

class PALLENOR_EXPORT PallenorModel : public QObject {
    Q_OBJECT
public:
    // The living model, or a new one over a template area of size.
    static std::shared_ptr<PallenorModel> initWithTemplateSize(COVSizeEx size);
    static std::shared_ptr<PallenorModel> init() { return initWithTemplateSize(COVSizeEx(784, 441)); }
    ~PallenorModel() override;
    void awakeFromNib() { setPixAspect(OV_PIX_ASPECT_16X9); }

    // Library files.
    void InitTemplateList();
    // Reads a template document from reader into list and frees the reader.
    // Pages that cannot be laid out, and an unfinished last page, are dropped.
    void InitTemplateList(COVList* list, xmlTextReaderPtr reader);
    void InitFrameList();
    void InitButtonList();
    void InitBackgroundList();
    void readAttribute(xmlTextReaderPtr reader, COVMenuTemplate* page);
    bool readFrameForTemplate(COVMenuFrame* frame, xmlTextReaderPtr reader);
    bool readButton(xmlTextReaderPtr reader, COVMenuButton* button);
    COVMenuBackground* readBackground(xmlTextReaderPtr reader);
    bool readText(xmlTextReaderPtr reader, COVMenuTemplate* page);
    void InitDetailOfTemplateList();
    void ModifyTemplateScale(COVList* list, COVSizeEx oldSize, COVSizeEx newSize);
    // Where the library files are read from (the designer's resources).
    static std::string libraryFilePath(const char* name);

    // Areas.
    COVRectEx getBgRect(bool wide) const;
    void setPixAspect(OVPixAspect aspect);
    // The aspect and edit area only, pages left as they are (pages read from
    // a menu document are already laid out for their aspect).
    void setPixAspectValue(OVPixAspect aspect);
    OVPixAspect getPixAspect() const { return m_aspect; }
    void setNorm(OVNorm norm) { m_norm = norm; }
    OVNorm getNorm() const { return m_norm.load(); }
    void setEditBgSize(double w, double h) { m_editW = w; m_editH = h; }
    double getEditBgWidth() const { return m_editW; }
    double getEditBgHeight() const { return m_editH; }
    COVPointEx bgImagePoint_16x9() const { return m_point16x9; }
    COVPointEx bgImagePoint_4x3() const { return m_point4x3; }
    COVSizeEx bgImageSize_16x9() const { return m_size16x9; }
    COVSizeEx bgImageSize_4x3() const { return m_size4x3; }

    // Titles.
    void setVideoInfo(IOVMenuVideoInfo* info) { m_videoInfo = info; }
    IOVMenuVideoInfo* videoInfo() const { return m_videoInfo; }
    int titleCount() const;

    // Pages.
    void InitCustomTemplateList(COVMenuTemplate* tmpl);
    void SetTemplateIsVisible(COVList* pages);
    void SetVideoFrameDescribe(COVList* pages);
    void calculateFontRect(COVList* pages);
    // Caption rectangle for text in the family at size over frame: centred over
    // the frame's width, y holding the text height.
    COVRectEx setRectFromFontSize(int size, const char* family, COVRectEx frame, const char* text) const;
    void CustomTemplateListBeEdit();
    int getMenuCount() const { return m_customTemplateList ? m_customTemplateList->GetCount() : 0; }
    IOVDecoderInterface* menuPage(int i);
    IOVDecoderInterface* noneMenu();
    IOVDecoderInterface* nextMenuPage();
    IOVDecoderInterface* previousMenuPage();
    IOVDecoderInterface* menuVideo();
    int getBtnCount(int page) const;
    int getBtnCount(int page, int type) const;
    void ClearData();
    void ClearDataBuff();
    COVMenuTemplate* pageAt(int i) const;
    COVMenuTemplate* templateAt(int i) const;

    // Titles across pages. A disc carries at most 128 titles.
    bool addObject(int t);
    bool deleteObject(int t);
    bool deleteObjects(int first, int last);
    bool moveObject(int from, int to);
    bool switchObject(int a, int b);
    void updateVideoTitle(const char* text, int t);

    // Pictures and geometry.
    void combinRealImageForTemplate(COVMenuTemplate* page);
    static std::string getImagePath(const char* name);
    void loadImageForFrameList();
    void loadImageForButtonList();
    void loadImageForBackgroundList();
    void loadImageForTemplateList();
    void load_4x3_BackgroundImage(COVMenuBackground* background, COVMenuTemplate* page);
    QImage FindBackground4x3(const char* name) const;
    void AddObjectToBackground4x3(const char* name, const QImage& image);
    COVRectEx getTitleRect(int page, int title) const;
    COVRectEx getPPNRect(int page, OVMenuButtonType type) const;
    COVRectEx _flipCoordinateY(COVRectEx r) const;
    int64_t getMenuSize();
    int64_t _menuSizeExcept(int page);
    int64_t estimateMenuSize(int page, int64_t seconds);
    // Full-size page picture size for the current aspect and norm.
    QSize renderSize() const;

    // The shown page and the library, as the designer's other parts use them.
    COVMenuBackground* pageBackground = nullptr;
    COVList* pageButton = nullptr;
    COVList* pageFrame = nullptr;
    int numberOfFrame = 0;
    COVFont* pageFont = nullptr;
    int currentTemplateIndex = 0;
    int currentPage = 1;
    int totalPage = 0;
    COVList* menuBackgroundList() const { return m_menuBackgroundList.get(); }
    COVList* menuBackgroundList4x3() const { return m_menuBackgroundList4x3.get(); }
    COVList* menuButtonList() const { return m_menuButtonList.get(); }
    COVList* menuFrameList() const { return m_menuFrameList.get(); }
    COVList* menuTemplateList() const { return m_menuTemplateList.get(); }
    COVList* customTemplateList() const { return m_customTemplateList.get(); }
    COVList* detailOfTemplateList() const { return m_detailOfTemplateList.get(); }
    // Takes over a page list (the menu document loader's).
    void setCustomTemplateList(std::unique_ptr<COVList> pages);

signals:
    // After an aspect switch: the canvas must be drawn again.
    void menuWindowViewShouldUpdate();

private:
    explicit PallenorModel(COVSizeEx size);
    void computeAreas(COVSizeEx size);
    void showPage(int index);
    COVMenuTemplate* newPageFromTemplate(int templateIndex) const;
    int framesBeforePage(int page) const;
    QImage elementImage(const char* name, const char* fallbackFolder);

    std::unique_ptr<COVMenuTemplate> m_noneMenu;
    std::unique_ptr<COVList> m_menuBackgroundList;
    std::unique_ptr<COVList> m_menuBackgroundList4x3;
    std::unique_ptr<COVList> m_menuButtonList;
    std::unique_ptr<COVList> m_menuFrameList;
    std::unique_ptr<COVList> m_menuTemplateList;
    std::unique_ptr<COVList> m_customTemplateList;
    std::unique_ptr<COVList> m_detailOfTemplateList;
    OVPixAspect m_aspect = OV_PIX_ASPECT_16X9;
    std::atomic<OVNorm> m_norm{OV_NORM_NTSC};
    double m_editW = 784, m_editH = 441;
    COVPointEx m_point16x9, m_point4x3;
    COVSizeEx m_size16x9, m_size4x3;
    IOVMenuVideoInfo* m_videoInfo = nullptr;
    int m_pageCounter = 0;
    bool m_framesLoaded = false, m_buttonsLoaded = false, m_backgroundsLoaded = false, m_templatesLoaded = false;
};
