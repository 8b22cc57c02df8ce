#pragma once
// One step of a picture's edit history. Every order maps points and
// rectangles between the picture before it and the picture after it, and
// reads and writes its own "imageEditOrder" element.
#include "RetouvoTypes.h"

#include "OVCoreLib/COVObject.h"

#include <libxml/tree.h>

class RETOUVO_EXPORT CRetouvoOrder : public COVObject {
public:
    explicit CRetouvoOrder(ImageEditOrderType type);
    CRetouvoOrder(const CRetouvoOrder&) = default;
    ~CRetouvoOrder() override;

    virtual COVPointEx getPreviousPointFromThisPoint(COVPointEx p) const;
    virtual COVPointEx getThisPointFromPreviousPoint(COVPointEx p) const;
    virtual COVRectEx getPrevisousRectFromThisRect(COVRectEx r) const;
    virtual COVRectEx getThisRectFromPrevisousRect(COVRectEx r) const;
    // Reads the base attributes; kinds add theirs. False for a null element.
    virtual bool loadFromXmlNode(xmlNode* element);
    // Writes the base attributes; kinds add theirs. False for a null element.
    virtual bool saveToXmlNode(xmlNode* element) const;
    // An independent copy of the same kind, for renders on other threads.
    virtual CRetouvoOrder* clone() const = 0;

    void setAble(bool enabled) { m_enabled = enabled; }
    bool getAble() const { return m_enabled; }
    ImageEditOrderType getType() const { return m_type; }
    void saveImageSize(COVSizeEx size) { m_savedSize = size; }
    COVSizeEx getsavedImageSize() const { return m_savedSize; }

protected:
    ImageEditOrderType m_type;
    bool m_enabled = true;
    COVSizeEx m_savedSize{0.0, 0.0};
};
