/*
 * Keeps a caption's font, text and rectangles and moves them to and from XML. Loading goes through
 * setTextFont, setTextLocation and setTextStr, so their rules hold for files as well as for
 * callers. The draw rectangle is saved but the after-transform one is not; a load sets both to the
 * same value. Whether a text was set is kept apart from its content, so an empty caption and an
 * absent one stay distinct.
 */
#include "CRetouvoTextOrder.h"

#include "Retouvo.h"
#include "RetouvoXmlUtil.h"
#include "OVCoreLib/OVUtf8.h"

#include <cstring>

using namespace retouvo;

CRetouvoTextOrder::CRetouvoTextOrder()
    : CRetouvoOrder(ImageEditOrderText)
{
}

// Both rectangles of the copy start from the source's draw rectangle, the same state a load
// leaves.
CRetouvoTextOrder::CRetouvoTextOrder(const CRetouvoTextOrder& other)
    : CRetouvoOrder(other)
    , m_font(other.m_font)
    , m_afterRect(other.m_drawRect)
    , m_drawRect(other.m_drawRect)
    , m_text(other.m_text)
    , m_hasText(other.m_hasText)
{
}

CRetouvoTextOrder& CRetouvoTextOrder::operator=(const CRetouvoTextOrder& other)
{
    if (this != &other) {
        m_font = other.m_font;
        m_afterRect = other.m_drawRect;
        m_drawRect = other.m_drawRect;
        m_text = other.m_text;
        m_hasText = other.m_hasText;
    }
    return *this;
}

CRetouvoTextOrder::~CRetouvoTextOrder() = default;

void CRetouvoTextOrder::setTextFont(const CMyOVFont& font)
{
    m_font.pointSize = font.pointSize;
    m_font.font.color = font.font.color;
    m_font.font.style = font.font.style;
    m_font.font.setName(font.font.name);
}

void CRetouvoTextOrder::setTextStr(const char* text)
{
    // Null clears the flag, so getTextStr returns null afterwards; an empty string keeps the flag
    // set and is saved as an empty textStr.
    if (!text) {
        m_text.clear();
        m_hasText = false;
        return;
    }
    m_text = OVUtf8Cut(text, kRetouvoMaxTextBytes);
    m_hasText = true;
}

void CRetouvoTextOrder::setTextLocation(COVRectEx rect, int mode)
{
    if (mode == 1 || mode == 3)
        m_afterRect = rect;
    if (mode == 2 || mode == 3)
        m_drawRect = rect;
}

bool CRetouvoTextOrder::saveToXmlNode(xmlNode* element) const
{
    if (!CRetouvoOrder::saveToXmlNode(element))
        return false;
    setAttr(element, "fontFamily", m_font.font.name);
    setAttr(element, "fontStyle", formatInt(static_cast<int>(m_font.font.style)));
    setAttr(element, "fontSize", formatDouble(m_font.pointSize));
    // Written as a signed number: 0xFF000000 becomes -16777216, and the cast in loadFromXmlNode
    // restores the same bits.
    setAttr(element, "fontColor", formatInt(static_cast<int>(m_font.font.color)));
    setAttr(element, "textDrawRect_OriginX", formatDouble(m_drawRect.x));
    setAttr(element, "textDrawRect_OriginY", formatDouble(m_drawRect.y));
    setAttr(element, "textDrawRect_SizeWidth", formatDouble(m_drawRect.w));
    setAttr(element, "textDrawRect_SizeHeight", formatDouble(m_drawRect.h));
    // Left out when no text is set, which a load turns back into a null text.
    if (m_hasText)
        setAttr(element, "textStr", m_text);
    return true;
}

bool CRetouvoTextOrder::loadFromXmlNode(xmlNode* element)
{
    if (!CRetouvoOrder::loadFromXmlNode(element))
        return false;
    // Begins with the font record's defaults, not this order's current font, so a missing
    // attribute resets its field instead of keeping the old value.
    CMyOVFont font;
    bool found = false;
    const std::string family = attrText(element, "fontFamily", &found);
    if (found)
        font.font.setName(family.c_str()); // bounded to the record's field
    if (hasAttr(element, "fontStyle"))
        font.font.style = static_cast<unsigned int>(attrInt(element, "fontStyle", 0));
    if (hasAttr(element, "fontSize")) {
        // A NaN fails both comparisons below and so keeps the default as well.
        const double size = attrDouble(element, "fontSize", font.pointSize);
        // A caption larger than any picture or not positive makes no sense; keep the default.
        if (size > 0.0 && size <= 4096.0)
            font.pointSize = size;
    }
    if (hasAttr(element, "fontColor"))
        font.font.color = static_cast<unsigned int>(attrInt(element, "fontColor", 0));
    // The font is taken over before the rectangle is checked, so a refused load has already
    // changed it.
    setTextFont(font);
    // Missing numbers read as 0; the resulting empty rectangle at the origin is accepted.
    const COVRectEx rect(attrDouble(element, "textDrawRect_OriginX", 0.0),
                         attrDouble(element, "textDrawRect_OriginY", 0.0),
                         attrDouble(element, "textDrawRect_SizeWidth", 0.0),
                         attrDouble(element, "textDrawRect_SizeHeight", 0.0));
    if (!Retouvo_CaptionRectAllowed(rect)) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: caption order (%g, %g, %g x %g) is outside what a picture can have; the order is left out.",
                              rect.x, rect.y, rect.w, rect.h);
        return false;
    }
    setTextLocation(rect, 3);
    const std::string text = attrText(element, "textStr", &found);
    if (found)
        setTextStr(text.c_str());
    else
        setTextStr(nullptr);
    return true;
}

CRetouvoOrder* CRetouvoTextOrder::clone() const
{
    return new CRetouvoTextOrder(*this);
}
