#pragma once
// The edit history of one picture: orders in replay order, owned by the
// context. Changed on the main thread only; renders read it while it stands
// still (the slideshow's lock guards edits against its renders).
#include "CRetouvoOrder.h"

#include "OVCoreLib/COVList.h"

#include <memory>

class RETOUVO_EXPORT CRetouvoContext : public COVObject {
public:
    CRetouvoContext();
    CRetouvoContext(const CRetouvoContext&) = delete;
    CRetouvoContext& operator=(const CRetouvoContext&) = delete;
    ~CRetouvoContext() override;

    int getOrderCount() const;
    // Still owned by the context; null outside the list.
    CRetouvoOrder* getOrderByIndex(int index) const;
    // Takes ownership; null is ignored.
    void push_backOrder(CRetouvoOrder* order);
    // Inserts before index (count appends) and takes ownership; out of range
    // or null: nothing happens and the caller keeps the order. True when taken.
    bool insertOrderByIndex(CRetouvoOrder* order, int index);
    void deleteOrderByIndex(int index);
    void pop_upOrder();
    void pop_upOrderByCount(int count);
    void clearOrder();

    // The element must be named "image_eidt_context"; see the .cpp for the form.
    bool saveToXmlNode(xmlNode* element) const;
    // Appends the orders found; the list is not cleared first. Orders whose
    // geometry no picture can have are left out with a log line.
    bool loadFromXmlNode(xmlNode* element);

    // The same orders as independent objects: what a render on another
    // thread works from while the editor goes on changing this one.
    std::unique_ptr<CRetouvoContext> clone() const;

private:
    COVList m_orders;
};
