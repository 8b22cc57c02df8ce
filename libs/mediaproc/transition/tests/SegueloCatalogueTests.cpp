/*
 * Pins down what the transition factory answers: the catalogue's order and names, lookups that
 * must miss, thumbnails, and the demo record. The tests go through one helper, so they share
 * whatever the factory keeps between calls, such as loaded thumbnails. Transitions it hands out
 * belong to the caller, which either deletes them or gives them back with releaseTransition.
 */
#include "CSeguelo.h"
#include "CSegueloFactory.h"
#include "CSegueloFrame.h"
#include "CSegueloParam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

CSegueloFactory* factory()
{
    return CSegueloFactory::GetTransitionFactory();
}

} // namespace

// The order is stored in projects through the IDs "1001" + index.
TEST(CSegueloFactory, CatalogueOrderNamesAndIds)
{
    // Names must match byte for byte: "Copy Mechine" is the spelling the lookup knows, and a test
    // below expects "Copy Machine" to give -1.
    struct Entry {
        const char* name;
        const char* id;
    } entries[] = {{"Fade-in & Fade-out", "1001"},
                   {"Down", "1002"},
                   {"Bars Swipe", "1003"},
                   {"Copy Mechine", "1004"},
                   {"Disintegrate with Mask", "1005"},
                   {"Dissolve", "1006"},
                   {"Flash", "1007"},
                   {"Mod", "1008"},
                   {"Page Curl", "1009"},
                   {"Page Curl with Shadow", "1010"},
                   {"Ripple", "1011"},
                   {"Swipe", "1012"}};
    ASSERT_EQ(factory()->getTransitionCount(), 12);
    for (int i = 0; i < 12; ++i) {
        char id[16];
        // The id is worked out from the index, so row 3 gives 1001 + 3 = "1004"; a table row added
        // out of order fails here, while the next two checks tie the factory to that order.
        std::snprintf(id, sizeof id, "%d", 1001 + i);
        EXPECT_STREQ(id, entries[i].id);
        EXPECT_STREQ(factory()->getTransitionNameByIndex(i), entries[i].name);
        EXPECT_EQ(factory()->getTransitionIndexByName(entries[i].name), i);
        std::unique_ptr<CSeguelo> t(factory()->allocTransition(i));
        ASSERT_TRUE(t) << i;
        EXPECT_STREQ(t->getTransitionName(), entries[i].name);
    }
}

TEST(CSegueloFactory, UnknownNamesAndIndicesGiveNoneOrNothing)
{
    // 12 is the first index past the end of the catalogue.
    for (int index : {-1, 12, 1000})
        EXPECT_STREQ(factory()->getTransitionNameByIndex(index), "None");
    // "None" is the answer to a bad index, not a name that can be looked up, and "swipe" shows
    // that case matters.
    for (const char* name : {"None", "Left in-Right out", "Copy Machine", "swipe", ""})
        EXPECT_EQ(factory()->getTransitionIndexByName(name), -1) << name;
    EXPECT_EQ(factory()->getTransitionIndexByName(nullptr), -1);
    EXPECT_EQ(factory()->allocTransition("Left in-Right out"), nullptr);
    EXPECT_EQ(factory()->allocTransition(12), nullptr);
    EXPECT_EQ(factory()->allocTransition(-1), nullptr);
    EXPECT_EQ(factory()->allocTransition(static_cast<const char*>(nullptr)), nullptr);
    factory()->releaseTransition(nullptr);
}

TEST(CSegueloFactory, EachAllocationIsANewObject)
{
    // Both objects are held at once on purpose: if the first were released before the second
    // allocation, the heap could hand out the same address again.
    CSeguelo* first = factory()->allocTransition(0);
    CSeguelo* second = factory()->allocTransition(0);
    EXPECT_NE(first, second);
    factory()->releaseTransition(first);
    factory()->releaseTransition(second);
}

TEST(CSegueloFactory, ThumbnailsLoadOnFirstQuery)
{
    // The stand-by picture for unknown transitions must itself load, or the comparisons with it
    // below would prove nothing.
    const QImage none = CSegueloFactory::loadImage("None", "png");
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(factory()->getTransitionThumbnailByIndex(12), none);
    EXPECT_EQ(factory()->getTransitionThumbnailByName("Left in-Right out"), none);
    for (int i = 0; i < 12; ++i) {
        const QImage thumb = factory()->getTransitionThumbnailByIndex(i);
        EXPECT_FALSE(thumb.isNull()) << i;
        EXPECT_NE(thumb, none) << i;
    }
    std::unique_ptr<CSeguelo> t(factory()->allocTransition(5));
    EXPECT_EQ(t->getThumbnail(), factory()->getTransitionThumbnailByIndex(5));
    // Released thumbnails come back on the next query.
    factory()->finishTransition();
    EXPECT_FALSE(factory()->getTransitionThumbnailByIndex(3).isNull());
    EXPECT_TRUE(CSegueloFactory::loadImage("../A", "jpg").isNull());
    EXPECT_TRUE(CSegueloFactory::loadImage("absent", "png").isNull());
}

TEST(CSegueloFactory, DemoRecordWritesIntoTheCallersBuffer)
{
    struct Asked {
        int width = 0, height = 0, stride = 0;
        std::unique_ptr<unsigned char[]> buffer;
    } asked;
    // Captures nothing and reaches the caller's record through user; the buffer it makes is stride
    // x h = 2880 x 480 bytes, zeroed.
    auto callback = [](int w, int h, unsigned char** buffer, int stride, void* user) {
        auto* a = static_cast<Asked*>(user);
        a->width = w;
        a->height = h;
        a->stride = stride;
        a->buffer.reset(new unsigned char[static_cast<size_t>(stride) * h]());
        *buffer = a->buffer.get();
    };
    std::unique_ptr<CSegueloParam> param(factory()->getDemoTransitionParam(callback, &asked));
    ASSERT_TRUE(param);
    EXPECT_EQ(asked.width, 720);
    EXPECT_EQ(asked.height, 480);
    EXPECT_EQ(asked.stride, 2880);
    EXPECT_EQ(param->getOutFrame()->getData(), asked.buffer.get());
    EXPECT_EQ(param->getTransitionLength(), 0);
    EXPECT_EQ(param->getCurPos(), 0);
    EXPECT_EQ(param->getFrameA()->getWidth(), 720u);
    EXPECT_EQ(param->getFrameB()->getHeight(), 480u);
    // A second record shares the demo pixels (read only) but not the output.
    std::unique_ptr<CSegueloParam> other(factory()->getDemoTransitionParam(nullptr, nullptr));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->getFrameA()->getData(), param->getFrameA()->getData());
    EXPECT_NE(other->getOutFrame()->getData(), param->getOutFrame()->getData());
    ASSERT_TRUE(other->getOutFrame()->getData());
    // The frames are deleted by hand, so a record must not free them in its destructor. Frame A of
    // both records points at the same pixels, so deleting a frame must not free those either.
    for (CSegueloParam* p : {param.get(), other.get()}) {
        delete p->getFrameA();
        delete p->getFrameB();
        delete p->getOutFrame();
    }
}
