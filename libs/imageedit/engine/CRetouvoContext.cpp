/*
 * Keeps a picture's edit orders in a list and moves them to and from XML, one child element per
 * order. Saving lets each order write its own attributes; loading reads the type number first,
 * creates the matching order and lets it read the rest. List position is replay order, so saving,
 * loading and cloning all go from front to back.
 */
#include "CRetouvoContext.h"

#include "CRetouvoClipingOrder.h"
#include "CRetouvoEffectOrder.h"
#include "CRetouvoFlipOrder.h"
#include "CRetouvoRotationOrder.h"
#include "CRetouvoTextOrder.h"
#include "RetouvoXmlUtil.h"

using namespace retouvo;

namespace {
// Both names are part of the saved form, and loading compares against them, so the spelling must
// stay for existing files to be read.
const char* const kContextName = "image_eidt_context";
const char* const kOrderName = "imageEditOrder";
// A project file cannot make one picture hold an unbounded history.
constexpr int kMaxOrders = 10000;

// The caller owns the new order; an unknown type gives null. A new kind of order needs a case
// here, or loading skips it.
CRetouvoOrder* makeOrder(int type)
{
    switch (type) {
    case ImageEditOrderText: return new CRetouvoTextOrder;
    case ImageEditOrderRotation: return new CRetouvoRotationOrder;
    case ImageEditOrderFlip: return new CRetouvoFlipOrder;
    case ImageEditOrderEffect: return new CRetouvoEffectOrder;
    case ImageEditOrderClip: return new CRetouvoClipingOrder;
    default: return nullptr;
    }
}
} // namespace

CRetouvoContext::CRetouvoContext() = default;
CRetouvoContext::~CRetouvoContext() = default;

int CRetouvoContext::getOrderCount() const
{
    return m_orders.GetCount();
}

CRetouvoOrder* CRetouvoContext::getOrderByIndex(int index) const
{
    // The cast relies on the add and insert methods accepting nothing but CRetouvoOrder objects.
    return static_cast<CRetouvoOrder*>(m_orders.GetObject(index));
}

void CRetouvoContext::push_backOrder(CRetouvoOrder* order)
{
    if (order)
        m_orders.AddObject(order);
}

bool CRetouvoContext::insertOrderByIndex(CRetouvoOrder* order, int index)
{
    return m_orders.InsertObject(order, index);
}

void CRetouvoContext::deleteOrderByIndex(int index)
{
    m_orders.DeleteObject(index);
}

void CRetouvoContext::pop_upOrder()
{
    if (m_orders.GetCount() > 0)
        m_orders.DeleteObject(m_orders.GetCount() - 1);
}

void CRetouvoContext::pop_upOrderByCount(int count)
{
    // Stops early when the list runs empty: a count of 5 on three orders removes three. Zero or a
    // negative count removes nothing.
    for (int i = 0; i < count && m_orders.GetCount() > 0; ++i)
        pop_upOrder();
}

void CRetouvoContext::clearOrder()
{
    m_orders.Clear();
}

std::unique_ptr<CRetouvoContext> CRetouvoContext::clone() const
{
    auto copy = std::make_unique<CRetouvoContext>();
    for (int i = 0; i < getOrderCount(); ++i)
        if (const CRetouvoOrder* order = getOrderByIndex(i))
            copy->push_backOrder(order->clone());
    return copy;
}

bool CRetouvoContext::saveToXmlNode(xmlNode* element) const
{
    if (!nameIs(element, kContextName))
        return false;
    for (int i = 0; i < getOrderCount(); ++i) {
        // The child is built detached and joins the tree only once its order has saved completely.
        // Until then it belongs to this loop, which must free it on failure.
        xmlNode* child = xmlNewNode(nullptr, BAD_CAST kOrderName);
        if (!child)
            continue;
        if (getOrderByIndex(i)->saveToXmlNode(child))
            xmlAddChild(element, child);
        else
            xmlFreeNode(child);
    }
    return true;
}

bool CRetouvoContext::loadFromXmlNode(xmlNode* element)
{
    if (!nameIs(element, kContextName))
        return false;
    for (xmlNode* child = element->children; child; child = child->next) {
        if (!nameIs(child, kOrderName) || !hasAttr(child, "imageEditOrderType"))
            continue;
        // Orders already in the list count too, because loading appends: with 9,998 held, two more
        // are taken.
        if (getOrderCount() >= kMaxOrders) {
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: edit history longer than %d orders; the rest is ignored.", kMaxOrders);
            break;
        }
        CRetouvoOrder* order = makeOrder(attrInt(child, "imageEditOrderType", -1));
        if (!order)
            continue;
        // The list takes ownership only of an order that loaded; a refused one is deleted here and
        // reading goes on with the next child.
        if (order->loadFromXmlNode(child))
            push_backOrder(order);
        else
            delete order;
    }
    // True means the element had the right name, even if some or all of its orders were skipped.
    return true;
}
