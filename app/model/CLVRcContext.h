#pragma once
// What a resource knows of its file: path (relative to the resource folder
// for user resources), display name, and its picture once loaded.
#include "LVResourceTypes.h"

#include "OVCoreLib/COVObject.h"

#include <QImage>
#include <libxml/tree.h>

#include <string>

class IOVDecoderInterface;

class CLVRcContext : public COVObject {
public:
    CLVRcContext();
    ~CLVRcContext() override;

    virtual IOVDecoderInterface* createObject();
    virtual bool loadFromXmlNode(xmlNode* node);
    bool saveToXmlNode(xmlNode* node) const;
    // The element's fields as stored (a resource's copy writes them too).
    static bool saveToXmlNode(const std::string& name, const std::string& path, xmlNode* node);
    const std::string& storedName() const { return m_name; }
    const std::string& storedPath() const { return m_path; }
    // Loads the picture; the base makes nothing.
    virtual bool createThumbnail();

    bool setPath(const char* path);
    const char* getPath() const { return m_hasPath ? m_path.c_str() : nullptr; }
    bool setName(const char* name);
    const char* getName() const { return m_hasName ? m_name.c_str() : nullptr; }
    void setState(LVState state) { m_state = state; }
    LVState getState() const { return m_state; }
    // The full path of the file (empty when the stored path is unsafe).
    std::string fullPath() const;

    // Loads on first use; null image when none. The file is decoded on the
    // calling thread outside the library's lock, so nobody waits on it there.
    // For a file it may be the picture decoded smaller (see getThumbnail(double*)).
    QImage getThumbnail();
    // The same picture with its scale relative to the whole upright picture
    // at file resolution, the space edit orders are in (1 when not reduced).
    QImage getThumbnail(double* scale);
    // The whole upright picture's size at file resolution; for a file it is
    // read from the header once, without decoding pixels. Invalid when unknown.
    virtual QSize getFullSize();
    // Borrowed picture (the catalogue's thumbnails): kept as given.
    bool setThumbnailFroCite(const QImage& picture);
    // Own copy; a null picture clears and answers false.
    bool setThumbnailFroClone(const QImage& picture);
    // Whether the picture is in memory now (no loading).
    bool hasPicture() const;
    // Whether a picture can be had without decoding anything now: it is in
    // memory, or the file is there and not known to be undecodable.
    bool mayHavePicture() const;
    // Takes a picture that was decoded ahead from this context's file, unless
    // one is already there.
    void adoptLoadedPicture(const QImage& picture);
    CLVRcContext* Clone() const;
    // The file's mark (LVFileMark) as the library's read found the file,
    // handed over once; empty when it was not read from a library file.
    void setFileMarkAtRead(std::string mark) { m_markAtRead = std::move(mark); }
    std::string takeFileMarkAtRead() { return std::move(m_markAtRead); }

    // Pictures loaded from files share one memory budget; the least recently
    // used are dropped and loaded again when next asked for.
    static void setPictureBudget(long long bytes);
    static long long pictureBudget();
    // The bytes of the pictures loaded from files held now.
    static long long pictureBytes();

protected:
    // Makes the picture when there is none and answers it (also when the
    // budget has already let it go again); the base makes it with
    // createThumbnail. Called without the library's lock held.
    virtual QImage loadPicture();
    // Keeps a picture loaded from the file under the shared budget.
    void keepLoadedPicture(const QImage& picture);
    void forgetLoadedPicture();

    std::string m_path;
    bool m_hasPath = false;
    std::string m_name;
    bool m_hasName = false;
    QImage m_picture;
    bool m_owned = false;
    QSize m_fullSize; // of the file; invalid until known
    LVState m_state = LV_STATE_USER;
    std::string m_markAtRead;
};
