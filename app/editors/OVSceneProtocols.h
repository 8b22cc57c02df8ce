#pragma once
// How the storyboard views reach their controller. The views keep no
// document data: they ask the data source for every count, time, name and
// picture when drawing, and hand every click, key, drop and edit to the
// delegate. The view type is 0 for the slide strip and 1 for the music list.
// Main thread only.
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class OVSceneView;
class QMimeData;

// All required. Times in milliseconds.
class OVSceneSourceProtocol {
public:
    virtual ~OVSceneSourceProtocol() = default;
    virtual int64_t OVScene_numberVideoSource(OVSceneView* view) = 0;
    virtual int64_t OVScene_videoKeepTime(int64_t index, OVSceneView* view) = 0;
    virtual int64_t OVScene_TransitionKeepTime(int64_t index, OVSceneView* view) = 0;
    // A null image draws an empty black box.
    virtual QImage OVScene_imageVideoByIndex(int64_t index, OVSceneView* view) = 0;
    virtual QImage OVScene_imageTransitionByIndex(int64_t index, OVSceneView* view) = 0;
    virtual int64_t OVScene_numberMusicSource(OVSceneView* view) = 0;
    // A null string when the clip or its resource is missing.
    virtual QString OVScene_musicNameByIndex(int64_t index, OVSceneView* view) = 0;
    virtual int64_t OVScene_TrackNumberByIndex(int64_t index, OVSceneView* view) = 0;
    virtual int64_t OVScene_MusicBeginTime(int64_t index, OVSceneView* view) = 0;
    virtual int64_t OVScene_MusicKeepTime(int64_t index, OVSceneView* view) = 0;
};

// All optional: std::nullopt means "does not respond", which the views read
// as a refusal (NO).
class OVSceneDelegateProtocol {
public:
    using Answer = std::optional<bool>;
    virtual ~OVSceneDelegateProtocol() = default;

    virtual Answer OVSceneDelegate_IsSupport(const QMimeData*, int /*type*/, OVSceneView*) { return {}; }
    virtual Answer OVSceneDelegate_IsTransitionSource(const QMimeData*, OVSceneView*) { return {}; }
    virtual Answer OVSceneDelegate_InsetItem(const QMimeData*, int64_t /*index*/, int /*type*/, OVSceneView*)
    {
        return {};
    }
    virtual Answer OVSceneDelegate_ItemChangeInsert(int64_t /*slot*/, OVSceneView*, int /*type*/) { return {}; }
    virtual Answer OVSceneDelegate_ISSelect(int64_t /*index*/, OVSceneView*, int /*type*/) { return {}; }
    virtual std::optional<int64_t> OVSceneDelegate_GetLastSelect(OVSceneView*, int /*type*/) { return {}; }
    virtual Answer OVSceneDelegate_SingleSelect(int64_t /*index*/, OVSceneView*, int /*type*/) { return {}; }
    virtual Answer OVSceneDelegate_AddSelect(int64_t /*index*/, OVSceneView*, int /*type*/) { return {}; }
    virtual Answer OVSceneDelegate_SelectRange(int64_t /*start*/, int64_t /*end*/, OVSceneView*, int /*type*/)
    {
        return {};
    }
    virtual Answer OVSceneDelegate_SelectAll(OVSceneView*, int /*type*/) { return {}; }
    virtual Answer OVSceneDelegate_RemoveSelectItem(OVSceneView*, int /*type*/) { return {}; }
    virtual Answer OVSceneDelegate_DoubleClickItem(int64_t /*index*/, OVSceneView*, int /*type*/) { return {}; }
    virtual Answer OVSceneDelegate_EditVideoItem(int64_t /*index*/, OVSceneView*) { return {}; }
    virtual Answer OVSceneDelegate_RemoveVideoItem(int64_t /*index*/, OVSceneView*) { return {}; }
    virtual Answer OVSceneDelegate_EditMusicItem(int64_t /*row*/, OVSceneView*) { return {}; }
    virtual Answer OVSceneDelegate_RemoveMusicItem(int64_t /*row*/, OVSceneView*) { return {}; }
    virtual Answer OVSceneDelegate_ChangVideoKeepTime(int64_t /*ms*/, int64_t /*index*/, OVSceneView*) { return {}; }
    virtual Answer OVSceneDelegate_ChangTransitionKeepTime(int64_t /*ms*/, int64_t /*index*/, OVSceneView*)
    {
        return {};
    }
    // Never sent by the views.
    virtual Answer OVSceneDelegate_RemoveTransitionItem(int64_t /*index*/, OVSceneView*) { return {}; }
};

// A delegate answer read the views' way: no answer is NO.
inline bool OVSceneYes(const std::optional<bool>& answer)
{
    return answer.value_or(false);
}
