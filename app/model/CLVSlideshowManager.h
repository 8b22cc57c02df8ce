#pragma once
// The open project: its slideshows in tab order, the selection, the path of
// the project document (".lvk"), the unsaved-changes flag and the binding to
// the resource library. Main thread only.
#include "CLVSlideshow.h"

#include "OVCoreLib/COVList.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CLVSlideshowManager : public COVObject {
public:
    CLVSlideshowManager();
    CLVSlideshowManager(const CLVSlideshowManager&) = delete;
    CLVSlideshowManager& operator=(const CLVSlideshowManager&) = delete;
    ~CLVSlideshowManager() override;

    const char* getPath() const { return m_path.c_str(); }
    void setPath(const char* path);
    static const char* getTempDirectory();
    static const char* getAppOutPutDirectory();
    static const char* getAppOutPutDirectorySimple();

    void setNeedSave(bool need) { m_needSave = need; }
    bool getNeedSave() const { return m_needSave; }
    int getCount() const { return m_slideshows.GetCount(); }
    CLVSlideshow* getSlideshowByIndex(int index) const;
    int getSelect() const { return m_select; }
    void setSelect(int index);
    bool addSlideshow(CLVSlideshow* slideshow);
    bool insertSlideshow(CLVSlideshow* slideshow, int index);
    bool removeSlideshowByIndex(int index);
    bool exchangeByindex(int i, int j);
    bool clearSlideshow();
    void setResourceLibrary(CLVRcLibrary* library);
    CLVRcLibrary* getResourceLibrary() const { return m_library; }
    bool isHasEmptySlideshow() const;
    long long getCreateDVDFileSize() const;
    bool upDataSlideShow();
    bool isUseTheResource(const CLVResource* resource) const;
    void modifSlideshowName();

    // Written atomically: a failed save reports false and keeps the old file;
    // reason (optional) gets why, in the system's words.
    bool saveToXml(const char* path, std::string* reason = nullptr);
    bool saveToPath(std::string* reason = nullptr);
    // Appends the document's slideshows after the current ones. recovered
    // (optional) is set when the file was damaged and only what could still
    // be read was loaded; saving over it would drop the rest.
    bool loadOfXml(const char* path, bool* recovered = nullptr);
    // The document's slideshows, bound to library, without a manager: a
    // worker may read a large project while the main thread goes on.
    // False when the file is not a project, or when stop was raised: it is
    // looked at on every element and slide, and what was read then is dropped.
    static bool readSlideshows(const char* path, CLVRcLibrary* library,
                               std::vector<std::unique_ptr<CLVSlideshow>>* shows, bool* recovered = nullptr,
                               const std::atomic<bool>* stop = nullptr);
    // Appends slideshows read apart, in their order.
    void adoptSlideshows(std::vector<std::unique_ptr<CLVSlideshow>> shows);

    // Music clips placed before their song was measured follow the measure
    // when it lands (told by LVMeasureLandings): every show of the project
    // brings its waiting clips within their sound, a show that changed
    // marks the project unsaved and is handed to the observers, which only
    // redraw. How many clips changed.
    int followMeasuredMusic();
    int addMusicObserver(std::function<void(CLVSlideshow*)> changed);
    void removeMusicObserver(int key);

private:
    std::string m_path;
    COVList m_slideshows;
    int m_select = -1;
    CLVRcLibrary* m_library = nullptr;
    bool m_needSave = false;
    int m_landings = 0; // our subscription to the measures' landings
    std::map<int, std::function<void(CLVSlideshow*)>> m_musicObservers;
    int m_nextObserver = 0;
};
