#pragma once
#include "CMyOVFont.h"
#include "CRetouvoOrder.h"

#include <string>

// Draws a caption. Holds two rectangles: the draw rectangle (its origin
// places the text) and an after-transform rectangle kept for the editor.
class RETOUVO_EXPORT CRetouvoTextOrder : public CRetouvoOrder {
public:
    CRetouvoTextOrder();
    CRetouvoTextOrder(const CRetouvoTextOrder& other);
    CRetouvoTextOrder& operator=(const CRetouvoTextOrder& other);
    ~CRetouvoTextOrder() override;

    bool loadFromXmlNode(xmlNode* element) override;
    bool saveToXmlNode(xmlNode* element) const override;
    CRetouvoOrder* clone() const override;

    // Copies point size, colour, style and family (not the record's size field).
    void setTextFont(const CMyOVFont& font);
    CMyOVFont getTextFont() const { return m_font; }
    // A private copy (cut at a character boundary past the length bound); null clears.
    void setTextStr(const char* text);
    const char* getTextStr() const { return m_hasText ? m_text.c_str() : nullptr; }
    // mode 1: after-transform rectangle, 2: draw rectangle, 3: both; others: nothing.
    void setTextLocation(COVRectEx rect, int mode);
    COVRectEx getTextLocationAfterTransform() const { return m_afterRect; }
    COVRectEx getTextDrawLocation() const { return m_drawRect; }

private:
    CMyOVFont m_font;
    COVRectEx m_afterRect;
    COVRectEx m_drawRect;
    std::string m_text;
    bool m_hasText = false;
};
