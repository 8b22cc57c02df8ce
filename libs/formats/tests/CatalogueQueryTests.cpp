// Catalogue queries, the singleton's life, the name table, the flat
// functions and the sub-product filter.
#include "CatalogueFixture.h"

#include "COVCategoryContext.h"
#include "COVProfileContext.h"
#include "COVProfileMgr.h"
#include "COVSubFactory.h"
#include "COVSubProductContext.h"
#include "CProfilor.h"
#include "OVFormatContext.h"

#include "OVCodecs/COVMuxerContext.h"
#include "OVCoreLib/COVLocalizedStrings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace profilor_test;

namespace {

// Profiles are numbered straight through the categories: Common 0, Shadow 1, Audio 2, HD 3. The
// repeated profile id 1 and format id 7 are deliberate, as is Bare, which has no MuxerID. Many
// expected counts and positions below follow from this text, so a change here needs them
// recounted.
const char* kCatalogue = R"(<ZiravevFileFormat version="9">
  <Category name="Video" id="1" iconid="cv" langID="0">
    <Profile name="Common" id="1" iconid="p1" langID="0">
      <FileFormat name="First" id="3" iconid="f3" langID="0"><Description langID="0">first one</Description><MuxerID>1</MuxerID></FileFormat>
      <FileFormat name="Seven" id="7" iconid="f7" langID="0"><MuxerID>1</MuxerID>
        <Audio def="0"><Codec id="101" name="AAC"><Bitrate def="128000">64000,128000</Bitrate></Codec></Audio></FileFormat>
      <FileFormat name="Seven again" id="7" iconid="f7b" langID="0"><MuxerID>2</MuxerID></FileFormat>
      <FileFormat name="Bare" id="8" iconid="f8" langID="0"/>
    </Profile>
    <Profile name="Shadow" id="1" iconid="p1b" langID="0">
      <FileFormat name="Hidden" id="9" iconid="f9" langID="0"><MuxerID>1</MuxerID></FileFormat>
    </Profile>
  </Category>
  <Category name="Audio" id="6" iconid="ca" langID="0">
    <Profile name="Audio" id="500" iconid="pa" langID="0">
      <FileFormat name="AAC" id="501" iconid="fa" langID="0"><MuxerID>23</MuxerID></FileFormat>
      <FileFormat name="MP3" id="504" iconid="fm" langID="0"><MuxerID>20</MuxerID></FileFormat>
    </Profile>
  </Category>
  <Category name="HD" id="7" iconid="ch" langID="0">
    <Profile name="HD" id="1000" iconid="ph" langID="0">
      <FileFormat name="HD MP4" id="1001" iconid="fh" langID="0"><MuxerID>1</MuxerID></FileFormat>
    </Profile>
  </Category>
</ZiravevFileFormat>)";

// Points the Profilor resources at a folder holding the given catalogue for
// the life of the object, and makes the singleton read it.
class CatalogueResources {
public:
    // An empty xml or names writes no file at all, which is how a test gets the missing-file case.
    explicit CatalogueResources(const std::string& xml, const std::string& names = "")
    {
        // Kept as a string of its own, because the pointer from getenv may not survive the setenv
        // below.
        m_old = std::getenv("ZIDORAZI_RESOURCES") ? std::getenv("ZIDORAZI_RESOURCES") : "";
        const std::string root = zido::test::makeTempFolder("res");
        std::filesystem::create_directories(root + "/Profilor");
        if (!xml.empty())
            zido::test::writeFile(root + "/Profilor/formatContext.xml", xml);
        if (!names.empty())
            zido::test::writeFile(root + "/Profilor/localizedformat.strings", names);
        ::setenv("ZIDORAZI_RESOURCES", root.c_str(), 1);
        // Drops a catalogue read by an earlier test; the singleton reads its file once, so without
        // this the new folder would go unnoticed. The next query does the reading.
        OVDeinitFormatContext();
    }
    // The catalogue made from this folder goes too, so that a later test reads its own.
    ~CatalogueResources()
    {
        OVDeinitFormatContext();
        ::setenv("ZIDORAZI_RESOURCES", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

} // namespace

// Uses a manager of its own built from a file, so neither the singleton nor the resource folder
// plays a part.
TEST(CatalogueQueries, ByIdsAndByIndex)
{
    COVProfileMgr mgr(writeCatalogue(kCatalogue).c_str());
    EXPECT_EQ(mgr.GetProfileCount(), 4);
    EXPECT_EQ(mgr.GetProfileContext(-1), nullptr);
    EXPECT_EQ(mgr.GetProfileContext(4), nullptr);
    // Two profiles with id 1: only the first is ever found.
    EXPECT_STREQ(mgr.GetProfileContext(1u)->getProfileName(), "Common");
    // Format 9 does exist, but in Shadow, the second profile with id 1. The search stops at the
    // first matching profile and does not go on to the next.
    EXPECT_EQ(mgr.GetFormatContext(1, 9), nullptr);
    // Two formats with id 7: the first.
    EXPECT_STREQ(mgr.GetFormatContext(1, 7)->getFormatName(), "Seven");
    // Here the profile is missing; in the next line the profile is found and only the format is
    // missing.
    EXPECT_EQ(mgr.GetFormatContext(2, 7), nullptr);
    EXPECT_EQ(mgr.GetFormatContext(1, 99), nullptr);
    EXPECT_EQ(mgr.GetFormatContext(1, 8)->getMuxerContext(), nullptr);
    // Common holds four formats, so 3 is the last valid position.
    EXPECT_EQ(mgr.GetProfileContext(0)->GetFormatContext(4), nullptr);
    EXPECT_EQ(mgr.GetProfileContext(0)->GetFormatContext(-1), nullptr);

    // The general default is the first format of the first profile.
    EXPECT_STREQ(mgr.GetDefaultFmtContext()->getFormatName(), "First");
    // The audio default is not simply the first audio format: AAC stands before MP3 in profile
    // 500, yet 504 is chosen.
    EXPECT_STREQ(mgr.GetDefaultAudioFmtContext()->getFormatName(), "MP3");
    EXPECT_STREQ(mgr.GetDefaultHDFmtContext()->getFormatName(), "HD MP4");
    EXPECT_EQ(mgr.GetAudioProfileContext(), nullptr);

    EXPECT_EQ(mgr.GetCategoryCount(), 3);
    EXPECT_EQ(mgr.GetCategoryID(1), 6u);
    // One past the last category: ids answer 0 where texts answer null.
    EXPECT_EQ(mgr.GetCategoryID(3), 0u);
    EXPECT_STREQ(mgr.GetCategoryName(2), "HD");
    // The u suffix chooses the overload: 6u is a category id, while the plain 2 above is a
    // position. Without it this would ask for a seventh category.
    EXPECT_STREQ(mgr.GetCategoryName(6u), "Audio");
    EXPECT_EQ(mgr.GetCategoryName(5u), nullptr);
    EXPECT_EQ(mgr.GetCategoryName(-1), nullptr);
    EXPECT_STREQ(mgr.GetCategoryIconID(7u), "ch");
    EXPECT_EQ(mgr.GetCategoryIconID(3), nullptr);
    // A format carries the id of the category around its profile, here Audio with id 6.
    EXPECT_EQ(mgr.GetFormatContext(500, 504)->GetCategroyID(), 6u);
}

// Each catalogue must leave all three defaults null, which shows that the lookups do not fall back
// to some other format.
TEST(CatalogueQueries, DefaultsNeedTheirProfileAndFormat)
{
    struct Case {
        const char* what;
        const char* xml;
    };
    // In the second case the general default does not move on to profile 500, and 501 does not
    // stand in for 504. In the third the search ends at the first profile 500, which is empty.
    // None has a profile 1000 for the HD default.
    const Case cases[] = {
        {"empty", "<ZiravevFileFormat/>"},
        {"first profile without formats",
         R"(<ZiravevFileFormat><Category id="1"><Profile id="1"/><Profile id="500"><FileFormat id="501"/></Profile></Category></ZiravevFileFormat>)"},
        {"504 only in a later profile 500",
         R"(<ZiravevFileFormat><Category id="1"><Profile id="500"/><Profile id="500"><FileFormat id="504"/></Profile></Category></ZiravevFileFormat>)"},
    };
    for (const Case& c : cases) {
        COVProfileMgr mgr(writeCatalogue(c.xml).c_str());
        // EXPECT lets the loop go on after a failure, so the case's text is needed to tell which
        // catalogue failed.
        EXPECT_EQ(mgr.GetDefaultFmtContext(), nullptr) << c.what;
        EXPECT_EQ(mgr.GetDefaultAudioFmtContext(), nullptr) << c.what;
        EXPECT_EQ(mgr.GetDefaultHDFmtContext(), nullptr) << c.what;
    }
}

TEST(CatalogueQueries, SingletonReadsTheBundleFileAndTranslatesNames)
{
    // One entry per line, key and translation parted by a tab. Only Video and MP3 are translated,
    // which leaves Audio to show the fallback.
    CatalogueResources resources(kCatalogue, "Video\tVidéo\nMP3\tMP3 audio\n");
    EXPECT_STREQ(OVFormat_getBundleID(), "com.vozuvad.Profilor");
    ASSERT_TRUE(OVInitFormatContext());
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    // A second fetch gives the same object and does not read the file again.
    EXPECT_EQ(mgr, COVProfileMgr::getProfileMgr());
    EXPECT_EQ(mgr->GetProfileCount(), 4);
    EXPECT_STREQ(mgr->GetCategoryName(0), "Vidéo");
    EXPECT_STREQ(mgr->GetDefaultAudioFmtContext()->getFormatName(), "MP3 audio");
    EXPECT_STREQ(mgr->GetCategoryName(1), "Audio"); // no entry: the stored name

    // Translator support: every text once, key and value the text itself.
    const std::string table = zido::test::makeTempFolder("names") + "/all.strings";
    ASSERT_TRUE(mgr->saveLocalizedStrings(table.c_str()));
    COVLocalizedStrings saved(table.c_str());
    EXPECT_STREQ(saved.getLocalizedString("first one"), "first one");
    EXPECT_STREQ(saved.getLocalizedString("Seven again"), "Seven again");
    // Three categories, four profiles, eight formats and one description make 16 texts; Audio and
    // HD each name both a category and a profile, which leaves 14.
    EXPECT_EQ(saved.GetCount(), 14); // repeated texts once
    // The cast picks the overload, since a bare nullptr fits the path version as well. Nothing is
    // compared: the call only has to return.
    mgr->saveLocalizedStrings(static_cast<COVLocalizedStrings*>(nullptr));

    // The new table replaces the old one for the catalogue already in memory. Its entry maps Video
    // to itself, so the French name is gone without a new read.
    COVProfileMgr::loadLocalizedStrings(table.c_str());
    EXPECT_STREQ(mgr->GetCategoryName(0), "Video");

    // Ends the name table along with the catalogue; mgr must not be used after this.
    OVDeinitFormatContext();
    EXPECT_EQ(COVProfileMgr::getNameTable(), nullptr);
}

TEST(CatalogueQueries, MissingBundleFileGivesAnEmptyCatalogue)
{
    CatalogueResources resources("");
    // Must be in place before the first fetch, because the line looked for is written while the
    // catalogue is being read.
    LogCapture log;
    // True although nothing was read: success means that the manager exists, not that it holds
    // formats.
    ASSERT_TRUE(OVInitFormatContext());
    EXPECT_EQ(OVGetProfileCount(), 0);
    EXPECT_EQ(OVGetDefaultAudioFmtContext(), nullptr);
    EXPECT_TRUE(log.has("Failed Find Format Context XML File"));
}

TEST(CatalogueFunctions, FlatInterfaceAnswersByIndexAndId)
{
    // No OVInitFormatContext here, as the first query below makes the singleton by itself.
    CatalogueResources resources(kCatalogue);
    EXPECT_EQ(OVGetCategoryCount(), 3);
    EXPECT_EQ(OVGetCategoryID(2), 7u);
    EXPECT_EQ(OVGetCategoryID(3), 0u);
    EXPECT_STREQ(OVGetCategoryIconID(0), "cv");
    EXPECT_EQ(OVGetCategoryIconID(-1), nullptr);
    EXPECT_STREQ(OVGetCategoryName(1), "Audio");
    EXPECT_EQ(OVGetProfileCount(), 4);
    EXPECT_EQ(OVGetProfileCategoryID(2), 6u);
    EXPECT_EQ(OVGetProfileCategoryID(9), 0u);
    EXPECT_STREQ(OVGetProfileName(3), "HD");
    // Position 1 reaches Shadow, which a lookup by its id never finds.
    EXPECT_STREQ(OVGetProfileIconName(1), "p1b");
    EXPECT_EQ(OVGetProfileIDByFormatContext(2), 500u); // a profile index, not a format
    EXPECT_EQ(OVGetProfileIDByFormatContext(4), 0u);
    EXPECT_EQ(OVGetProfileFormatCount(0), 4);
    EXPECT_EQ(OVGetProfileFormatCount(-1), 0);
    // Third profile, second format: MP3 in Audio. The next line asks one past the end of the same
    // profile.
    EXPECT_EQ(OVGetProfileFormatID(2, 1), 504u);
    EXPECT_EQ(OVGetProfileFormatID(2, 2), 0u);
    EXPECT_STREQ(OVGetProfileFormatIconName(0, 1), "f7");
    EXPECT_EQ(OVGetProfileFormatIconName(0, 4), nullptr);
    EXPECT_STREQ(OVGetProfileFormatName(0, 2), "Seven again");
    EXPECT_STREQ(OVGetProfileFormatDesci(0, 0), "first one");
    EXPECT_EQ(OVGetProfileFormatDesci(5, 0), nullptr);
    // Compares pointers: the function hands out the manager's own object, not a copy.
    EXPECT_EQ(OVGetFormatContext(1, 7), COVProfileMgr::getProfileMgr()->GetFormatContext(1, 7));
    EXPECT_STREQ(OVGetIconID(1000, 1001), "fh");
    EXPECT_EQ(OVGetIconID(1000, 1), nullptr);
    EXPECT_STREQ(OVGetDefaultFmtContext()->getFormatName(), "First");
    EXPECT_EQ(OVGetDefaultAudioFmtContext()->GetFormatID(), 504u);
    EXPECT_EQ(OVGetDefaultHDFmtContext()->GetFormatID(), 1001u);

    EXPECT_EQ(OVGetMuxerContext(nullptr), nullptr);
    EXPECT_EQ(OVGetMuxerContext(OVGetFormatContext(1, 8)), nullptr);
    CProfilor* seven = OVGetFormatContext(1, 7);
    COVMuxerContext* copy = OVGetMuxerContext(seven);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, seven->getMuxerContext());
    // Quality 0 selects the first bitrate of the list 64000,128000. The catalogue's format must
    // keep its default of 128000, which proves that the copy shares no codec state with it.
    copy->getUsedAudioCodec()->setCodecQuality(0);
    EXPECT_EQ(seven->getMuxerContext()->getUsedAudioCodec()->getUsedBitrate()->value, 128000);
    EXPECT_EQ(copy->getUsedAudioCodec()->getUsedBitrate()->value, 64000);
    delete copy;
}

// A context fresh from the factory filters nothing, so each answer is compared with the manager's
// own for the same position.
TEST(SubProduct, NewContextAnswersLikeTheWholeCatalogue)
{
    CatalogueResources resources(kCatalogue);
    COVSubProductContext* sub = COVSubFactory::getSubFactory()->getSubContext(OV_SUBPRODUCT_ALL);
    ASSERT_NE(sub, nullptr);
    COVProfileMgr* mgr = COVProfileMgr::getProfileMgr();
    EXPECT_EQ(sub->getCategoryCount(), mgr->GetCategoryCount());
    for (int i = 0; i < mgr->GetCategoryCount(); ++i) {
        EXPECT_EQ(sub->getCategoryID(i), mgr->GetCategoryID(i));
        EXPECT_STREQ(sub->getCategoryName(i), mgr->GetCategoryName(i));
        EXPECT_STREQ(sub->getCategoryIconID(i), mgr->GetCategoryIconID(i));
    }
    EXPECT_EQ(sub->getCategoryID(3), 0u);
    EXPECT_EQ(sub->getCategoryName(3), nullptr);
    ASSERT_EQ(sub->getProfileCount(), mgr->GetProfileCount());
    for (int i = 0; i < mgr->GetProfileCount(); ++i) {
        COVProfileContext* p = sub->getProfileContext(i);
        // The same pointers as the manager's, so these objects live only as long as the catalogue.
        EXPECT_EQ(p, mgr->GetProfileContext(i));
        EXPECT_EQ(sub->getFormatCount(p), p->GetFormatCount());
        EXPECT_EQ(sub->getFormatContext(p, 0), p->GetFormatContext(0));
    }
    // A null profile counts as one without formats.
    EXPECT_EQ(sub->getFormatCount(nullptr), 0);
    EXPECT_EQ(sub->getFormatContext(nullptr, 0), nullptr);
    // No profile or format has the id 12345, yet both pass: a new context accepts ids without
    // looking them up.
    EXPECT_TRUE(sub->profileValidate(12345));
    EXPECT_TRUE(sub->formatValidate(1, 12345));
    EXPECT_EQ(sub->getProfileIndex(1), 0);
    EXPECT_EQ(sub->getFormatIndex(0, 7), 0);
    EXPECT_EQ(sub->getFormatIndex(1, 7), -1);
    EXPECT_EQ(sub->GetDefaultFmtContext(), mgr->GetDefaultFmtContext());
    EXPECT_EQ(sub->GetDefaultAudioFmtContext(), mgr->GetDefaultAudioFmtContext());
    EXPECT_EQ(sub->GetDefaultHDFmtContext(), mgr->GetDefaultHDFmtContext());
}

TEST(SubProduct, FactoryKeepsOneContextPerIdUpTo256)
{
    CatalogueResources resources(kCatalogue);
    COVSubFactory* factory = COVSubFactory::getSubFactory();
    EXPECT_EQ(COVSubFactory::existingSubFactory(), factory);
    COVSubProductContext* first = factory->getSubContext(1);
    EXPECT_EQ(factory->getSubContext(1), first);
    // With id 1 made above, this brings the factory to exactly 256 contexts.
    for (OVSubProductID id = 2; id <= 256; ++id)
        ASSERT_NE(factory->getSubContext(id), nullptr) << id;
    LogCapture log;
    // The 257th id is refused with null and a log line, while ids already held, such as 256 below,
    // are still answered.
    EXPECT_EQ(factory->getSubContext(257), nullptr);
    EXPECT_TRUE(log.has("Too many sub product exist."));
    EXPECT_EQ(factory->getSubContext(256)->getSubProductID(), 256u);

    // Made outside the factory's store, so the full factory does not matter and the test must
    // delete it.
    COVSubProductContext* own = COVSubFactory::CreateSubContext(9);
    EXPECT_EQ(own->getSubProductID(), 9u);
    delete own;

    // Every context the factory handed out, first included, is gone after this call. The
    // destructor of resources calls it again, so it must also work with nothing left to destroy.
    OVDeinitFormatContext(); // destroys the factory too
    EXPECT_EQ(COVSubFactory::existingSubFactory(), nullptr);
}
