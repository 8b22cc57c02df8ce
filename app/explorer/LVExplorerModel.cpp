/*
 * Fills the resource library at start with built-in categories, samples, transitions, albums and
 * playlists, then with the user's saved entries, and serves it to the category tree and the
 * thumbnail list. The selection, a pair of group and row, decides what the list shows and where an
 * import goes. An import is validated, copied under a temporary name and filed under a free name
 * together with its library entry. While the import sheet is open, its copies wait in maps keyed
 * by temporary name until they are filed or removed. A folder hold spans the time in which unfiled
 * copies exist.
 */
#include "LVExplorerModel.h"
#include "LVExplorerModelParts.h"

#include "CAlbumeta.h"
#include "CLVEffectRcContext.h"
#include "CLVMusicRcContext.h"
#include "CLVPictrueRcContext.h"
#include "COVImageDecode.h"
#include "CSegueloDecode.h"
#include "CSegueloFactory.h"
#include "LVNamedImage.h"
#include "LVFilingHold.h"
#include "LVPictureWhole.h"
#include "LVResourceSupport.h"
#include "LVThumbnailService.h"
#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVLocalizedStrings.h"
#include "OVCoreLib/COVResourceLoad.h"
#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVMediaHead.h"
#include "OVCodecs/OVSoundMeasure.h"
#include "OVITunesReader/COVITunesReader.h"

#include <OVUI/OVMainThread.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString tr8(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// Compares with the text of the current language, so it recognises a built-in category only while
// its name comes from the same key, as initCategory sets it.
bool nameIsLocalised(const CLVResourceCategory* category, const char* key)
{
    return category && category->getName() && std::strcmp(category->getName(), OVLocalizedString(key)) == 0;
}

// The pointer stays good until the next call on the same thread, which overwrites the buffer. Two
// calls within one expression would therefore show the same text twice.
const char* utf8Of(const QString& text)
{
    thread_local QByteArray bytes;
    bytes = text.toUtf8();
    return bytes.constData();
}

// A picked path that names no file because its name is not UTF-8: the
// picker shows each byte it cannot read as U+FFFD, and that name opens
// nothing. True when its folder holds such a name that reads as this one.
bool nameIsNotUtf8(const QString& path)
{
    // A path without a slash, or a name without the replacement character, cannot be such a case,
    // so the folder is read only when there is a reason.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || !path.mid(slash + 1).contains(QChar::ReplacementCharacter))
        return false;
    const QString name = path.mid(slash + 1);
    // For a file directly under the root the part before the slash is empty, so the root has to be
    // named outright.
    DIR* folder = ::opendir(QFile::encodeName(slash == 0 ? QStringLiteral("/") : path.left(slash)).constData());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray raw(entry->d_name);
        // Bytes that are not UTF-8 do not survive the round trip: a lone E9 becomes U+FFFD and
        // comes back as EF BF BD. A name that really contains U+FFFD does survive it and is not
        // counted.
        if (!found && QString::fromUtf8(raw).toUtf8() != raw && QFile::decodeName(raw) == name)
            found = true;
    }
    ::closedir(folder);
    return found;
}

// These two are keys into the image table, not text for the user. initDefaultImage and the tree's
// image lookup share them, so the spelling matters only in that both use the same one.
const char* kPictureIconKey = "MyPictrue category";
const char* kMusicIconKey = "MyMusic category";

} // namespace

using namespace LVExplorerModelParts;

// The library is complete when the constructor returns. The quit signal saves it while the
// application object still exists, and the connection ends with this object.
LVExplorerModel::LVExplorerModel(QObject* parent)
    : QObject(parent)
{
    setDefaultData();
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { saveLibrary(); });
}

LVExplorerModel::~LVExplorerModel()
{
    // The controller may be gone already: a failure now is only logged. The
    // sheet's window may be gone with the window it sat on: the last writes'
    // reports do not touch it.
    m_delegate = nullptr;
    m_sheetFilingWrite = 0;
    m_library.setWaitingCallback(nullptr);
    // A quit while the sheet's copies are named: those named are filed with
    // the last write, the rest removed.
    if (m_naming) {
        // The flag is set first so that the naming ends early, and then what has been named is
        // entered ahead of the save below.
        m_naming->stop = true;
        enterNamed();
    }
    if (!m_resourceDir.empty())
        saveLibrary();
    // A write waiting for another run's lock goes before the end, its failure
    // logged; one still waiting is kept for a later write, which names the copies.
    if (m_library.finishWrites() == CLVRcLibrary::EndOfWrites::KeptAside)
        m_waitingFilings.clear();
    // These callbacks had to stay through finishWrites, so that a write that went through or
    // failed there could still report its filings. They capture this object and are cut off before
    // its parts are taken down.
    m_library.setWrittenCallback(nullptr);
    m_library.setSaveFailureCallback(nullptr);
    // Filed copies whose write never went: no entry in the file names them.
    for (const auto& waiting : std::exchange(m_waitingFilings, {}))
        removeFiledCopies(waiting->copies, waiting->state);
    m_library.setLocklessCallback(nullptr);
    delete m_addResourceControl; // its copies stop before the library goes
    m_addResourceControl = nullptr;
    // A quit before the sheet closed: what was copied was never filed.
    for (const auto& [temp, destination] : m_unfiledCopies)
        if (::unlink(temp.c_str()) == 0)
            COVObject::LogMessage(OV_LOG_INFO, "Import: the unfiled copy for %s is removed", destination.c_str());
    releaseCopiesHold();
    delete m_iphotoReader;
    delete m_itunesReader;
}

// An empty resource folder means that the support folder could not be found at start. There is
// nowhere to write then, and the answer is false without a failure report.
bool LVExplorerModel::saveLibrary()
{
    if (m_resourceDir.empty())
        return false;
    // A failure is logged by the library and reported through its callback.
    return m_library.saveXml(m_resourceDir.c_str());
}

// Counts the failure, arranges for waiting filings to be handled and tells the delegate if there
// is one. The write's number is captured now, because by the time the posted call runs the library
// may be telling of another write.
void LVExplorerModel::librarySaveFailed(const std::string& path)
{
    ++m_writeFailures;
    // A write that waited for the lock failed: the filings it carried go
    // again, on a later pass (not inside the library's write); those still
    // waiting at the run's end go there.
    if (!m_waitingFilings.empty())
        OVPerformOnMainThread(this, [this, write = m_library.toldWrite()] { filingsFailed(write); });
    COVObject::LogMessage(OV_LOG_ERROR, "The resource library file cannot be written: %s", path.c_str());
    if (m_delegate)
        m_delegate->EXplorerModeDelete_LibrarySaveFailed(path);
}

// ---- start-up ---------------------------------------------------------------

void LVExplorerModel::setDefaultData()
{
    // Extensions are listed in lower case without the dot and are matched without regard to case.
    // Being listed only lets a file into validateImport, which still has to read it.
    m_arrSupportPictrueType = {"jpeg", "jpg", "bmp", "png", "gif", "tiff", "tif", "icns",
                               "ico",  "pic", "tga", "psd", "sgi", "xbm", "cur", "dng"};
    m_arrSupportMusicFileType = {"mp3", "mp2", "m4a", "aiff", "wma", "wav", "ogg",
                                 "aac", "ac3", "mka", "ape", "flac", "aif", "caf"};
    m_defaultMusicImage = LVNamedImage(QStringLiteral("pic_resource_music"));
    // If no support path is found, m_resourceDir stays empty, and saving, loading and the folder
    // hold are all skipped on that sign.
    char support[1024];
    if (COVFileManager::GetApplicationSupportPath(support, sizeof support)) {
        m_resourceDir = std::string(support) + "/Vozuvad Zidorazi/Resource";
        // Before any music is opened: a start then reads no song it has measured before.
        OVKeepSoundMeasuresIn((std::string(support) + "/Vozuvad Zidorazi/SoundMeasures").c_str());
    }
    // The callbacks are in place before loadXml, so what the library reports while loading is not
    // lost. The delegate may not be set this early, which is why it is tested before use.
    m_library.setSaveFailureCallback([this](const std::string& path) { librarySaveFailed(path); });
    m_library.setWrittenCallback([this] { filingsWritten(m_library.toldWrite()); });
    m_library.setWaitingCallback([this] {
        if (m_sheetFilingWrite && m_addResourceControl)
            m_addResourceControl->filingBlocked();
    });
    m_library.setLocklessCallback([this] {
        if (m_delegate)
            m_delegate->EXplorerModeDelete_LibraryWithoutLocks();
    });
    m_addResourceControl = new LVAddResourceControl(this);
    m_addResourceControl->setDelegate(this);
    m_selectCategoryParentIndex = -1;
    m_selectCategoryChildIndex = -1;
    // The position in this list is the group number: 0 albums, 1 playlists, 2 effects, 3 the
    // user's own. The categories are given the same numbers, so the order must not change.
    m_parentItemArray = {tr8("LV_E_CT_PHOTOALBUMS"), tr8("LV_E_CT_PLAYLISTS"), tr8("LV_E_CT_EFFECT"),
                         tr8("LV_E_CT_MYPRIVATE")};
    // The first row of the private group, My Pictures, is selected at start.
    m_selectCategoryParentIndex = LV_GROUP_MYPRIVATE;
    m_selectCategoryChildIndex = 0;

    // Categories come first: the album loader looks them up by ID, the playlist loader walks their
    // group, and both remove those that stay empty. The saved library is loaded last, on top of
    // the built-in entries.
    initCategory();
    initDefaultImage();
    loadFixityResource();
    loadEffects();
    loadIphotoResource();
    loadItunesResource();
    loadHideResource();
    // A file under a filed name is not removed at start because the library
    // leaves it out: no list of entries can prove a copy unused (a library
    // damaged or written back by another instance leaves entries out).
    // Unfiled copies go by their temporary mark (LVRemoveLeftoversAtStart),
    // and copies a run was stopped while filing by its list of them, when
    // they are still the files it wrote and no entry names them.
    if (!m_resourceDir.empty()) {
        // Leftovers of a stopped filing are settled against the library file as it lies on disk,
        // before the library loads it.
        if (const int removed =
                LVFilingHold::settleKilledFilings(m_resourceDir, m_resourceDir + "/lvResourceConfig.xml"))
            COVObject::LogMessage(OV_LOG_INFO, "Import: %d copies of a stopped filing were removed", removed);
        m_library.loadXml(m_resourceDir.c_str());
        m_library.showUnfiledUnder("1", "2"); // My Pictures, My Music
    }
    // The readers serve the start only. The pointers are cleared as well, because iphotoReader and
    // itunesReader would make a new reader for a null pointer but hand out a dangling one.
    delete m_iphotoReader;
    m_iphotoReader = nullptr;
    delete m_itunesReader;
    m_itunesReader = nullptr;
}

// The IDs "1", "2" and "3" are fixed points: samples, transitions and the unfiled entries shown
// after loading refer to them as literals. My Pictures is added before My Music because the tree
// chooses their icons by row 0 and row 1.
void LVExplorerModel::initCategory()
{
    CLVResourceCategory category(LV_STATE_FIXED);
    category.setGroupIndex(3);
    category.setName(OVLocalizedString("LV_E_CT_MYPICTRUE"));
    category.setID("1");
    m_library.addCategory(&category);
    category.setName(OVLocalizedString("LV_E_CT_MYMUSIC"));
    category.setID("2");
    m_library.addCategory(&category);
    category.setState(LV_STATE_TEMPORARY);
    category.setGroupIndex(2);
    category.setName(OVLocalizedString("LV_E_CT_EFFECT_TRANSITION"));
    category.setID("3");
    m_library.addCategory(&category);
    loadIphotoCategory();
    loadItunesCategory();
}

// An album's ID is 2001 plus its index in the reader, so the third album is 2003 even if the
// second has no name and is left out. loadIphotoResource works out the same number to find the
// category again.
void LVExplorerModel::loadIphotoCategory()
{
    CAlbumeta* reader = iphotoReader();
    for (int i = 0; i < reader->getMenuCount(); ++i) {
        const char* name = reader->getMenuName(i);
        if (!name || !*name)
            continue; // its number stays used
        CLVResourceCategory category(LV_STATE_TEMPORARY);
        category.setGroupIndex(0);
        category.setName(name);
        category.setID(std::to_string(2001 + i).c_str());
        m_library.addCategory(&category);
    }
}

// Playlists are numbered in the same way from 3001. Their resources are matched by name, though,
// so here the number only has to be unique.
void LVExplorerModel::loadItunesCategory()
{
    COVITunesReader* reader = itunesReader();
    for (int i = 0; i < reader->GetMenuCount(); ++i) {
        const char* name = reader->GetMenuName(i);
        if (!name || !*name)
            continue;
        CLVResourceCategory category(LV_STATE_TEMPORARY);
        category.setGroupIndex(1);
        category.setName(name);
        category.setID(std::to_string(3001 + i).c_str());
        m_library.addCategory(&category);
    }
}

// Keys must be spelled exactly as in OVTLC_DataSource_getItemDrawImage. The effect and private
// groups use their localised titles as keys, while the other entries use fixed strings.
void LVExplorerModel::initDefaultImage()
{
    auto put = [this](const QString& key, const char* image) { m_defautlImage.insert(key, LVNamedImage(image)); };
    put(QStringLiteral("iPhoto"), "iPhoto");
    put(QStringLiteral("iTunes"), "iTunes");
    put(tr8("LV_E_CT_EFFECT"), "pic_effectCategory");
    put(tr8("LV_E_CT_MYPRIVATE"), "pic_privteCategory");
    put(QStringLiteral("IPhoto category"), "Iphoto_Album");
    put(QStringLiteral("iTunes category"), "Category");
    put(QStringLiteral("Effect category"), "pic_transitionCategory");
    put(QStringLiteral("My private category"), "pic_otherCategory");
    put(QString::fromLatin1(kPictureIconKey), "pic_pictrueCategory");
    put(QString::fromLatin1(kMusicIconKey), "pic_musicCategory");
}

// The sample list: a property list of key -> file name in the bundle folder.
// Keys are numbered in document order, so the IDs stored in projects stay the
// same on every run.
void LVExplorerModel::loadFixityResource()
{
    const std::string folder = OVGetBundleResourceFolder("Zidorazi");
    const std::string listPath = folder + "/FixityResource.xml";
    if (!COVFileManager::PathFileExist(listPath.c_str(), false))
        return;
    xmlDocPtr doc = lvxml::readFile(listPath.c_str());
    if (!doc) {
        COVObject::LogMessage(OV_LOG_WARNING, "The sample list cannot be read: %s", listPath.c_str());
        return;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    // The dictionary may be the root itself or the root's child, as in a property list. A document
    // without either leaves a null pointer, and the loop below does not run.
    xmlNode* dict = lvxml::nameIs(root, "dict") ? root : (root ? lvxml::firstChild(root, "dict") : nullptr);
    // Each pair of key and value uses one number. If the second of three pairs makes no resource,
    // the other two still get 5001 and 5003.
    long counter = 5001;
    bool haveKey = false;
    for (xmlNode* n = dict ? dict->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // Only the fact that a key was seen counts, not its text. Two keys in a row therefore act
        // as one, and a value without a key before it is skipped without using a number.
        if (lvxml::nameIs(n, "key")) {
            haveKey = true;
            continue;
        }
        if (!haveKey)
            continue;
        haveKey = false;
        QString value;
        // A value of another element type leaves the text empty. It then makes no resource but
        // still uses its number.
        if (lvxml::nameIs(n, "string")) {
            xmlChar* text = xmlNodeGetContent(n);
            value = QString::fromUtf8(reinterpret_cast<const char*>(text)).trimmed();
            xmlFree(text);
        }
        // A value that is not a plain file name of the folder makes nothing.
        const bool plain = !value.isEmpty() && !value.contains(u'/') && value != QLatin1String("..");
        addFixityResiource(plain ? QString::fromStdString(folder) + u'/' + value : QString(),
                           std::to_string(counter).c_str());
        ++counter; // used up whether a resource was made or not
    }
    xmlFreeDoc(doc);
}

// Returns null and adds nothing for an empty path, a missing file or a type that is neither
// picture nor music. The extension alone decides both the category and which of the two sample
// counts goes up.
const char* LVExplorerModel::addFixityResiource(const QString& path, const char* id)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    const int type = getResourceType(path);
    if (type != LV_RESOURCE_PICTURE && type != LV_RESOURCE_MUSIC)
        return nullptr;
    auto* resource = new CLVResource(LV_STATE_FIXED, LVResourceType(type));
    resource->setID(id);
    resource->setCategoryID(type == LV_RESOURCE_PICTURE ? "1" : "2");
    CLVRcContext* context = LVCreateRcContext(LVResourceType(type));
    context->setPath(path.toUtf8().constData());
    context->setName(getFixNameForPath(path).toUtf8().constData());
    resource->setContext(context);
    m_library.addResource(resource);
    (type == LV_RESOURCE_PICTURE ? m_fixPictureCount : m_fixMusicCount)++;
    return resource->getID();
}

// Index -1 stands for the empty effect, which gets a name and a thumbnail from the factory like
// the others but no decoder. Real transitions are numbered from 1001, so index 2 has the ID 1003.
void LVExplorerModel::loadEffects()
{
    CSegueloFactory* factory = CSegueloFactory::GetTransitionFactory();
    auto add = [this, factory](int index, const char* id) {
        auto* resource = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_EFFECT);
        resource->setID(id);
        resource->setCategoryID("3");
        auto* context = new CLVEffectRcContext;
        context->setName(factory->getTransitionNameByIndex(index));
        context->setThumbnailFroCite(factory->getTransitionThumbnailByIndex(index));
        resource->setContext(context);
        if (index >= 0)
            resource->setResourceObject(new CSegueloDecode(index));
        m_library.addResource(resource);
    };
    add(-1, LV_EMPTY_EFFECT_ID);
    for (int i = 0; i < factory->getTransitionCount(); ++i)
        add(i, std::to_string(1001 + i).c_str());
}

// Albums skipped for lack of a name have no category under their number and are passed over. An
// album from which no file could be added is taken out of the tree again.
void LVExplorerModel::loadIphotoResource()
{
    CAlbumeta* reader = iphotoReader();
    for (int i = 0; i < reader->getMenuCount(); ++i) {
        CLVResourceCategory* category = m_library.getCategoryByID(std::to_string(2001 + i).c_str());
        if (category && !loadIphotoResourceByCategory(category, i))
            m_library.removeCategory(category->getID());
    }
}

// True when at least one photo was added. The album number is the reader's own index, which can
// differ from the row in the tree once unnamed albums are left out.
bool LVExplorerModel::loadIphotoResourceByCategory(CLVResourceCategory* category, int album)
{
    CAlbumeta* reader = iphotoReader();
    bool added = false;
    for (int j = 0; j < reader->getPhotoCount(album); ++j) {
        const char* path = reader->getPhotoPath(j, album);
        if (path && addTempResource(QString::fromUtf8(path), category))
            added = true;
    }
    return added;
}

void LVExplorerModel::loadItunesResource()
{
    // Visit the playlist categories in order; one that stays empty goes, and
    // the walk goes on with the one that took its place.
    for (int c = 0; c < m_library.getCategoryCountByGroup(1);) {
        // The row is looked up afresh on each pass, and the count in the loop condition is too,
        // because a removal shifts the rows behind it. With three playlists and the first one
        // empty, row 0 is visited twice.
        CLVResourceCategory* category = m_library.getCategoryByIndex_group(c, 1);
        if (loadItunesResourceByCategory(category))
            ++c;
        else
            m_library.removeCategory(category->getID());
    }
}

bool LVExplorerModel::loadItunesResourceByCategory(CLVResourceCategory* category)
{
    COVITunesReader* reader = itunesReader();
    if (!category || !category->getName())
        return false;
    int list = -1;
    // Finds the reader's playlist by the category's name and stops at the first match. Without a
    // match nothing is loaded, and the caller removes the category.
    for (int i = 0; i < reader->GetMenuCount() && list < 0; ++i) {
        const char* name = reader->GetMenuName(i);
        if (name && std::strcmp(name, category->getName()) == 0)
            list = i;
    }
    if (list < 0)
        return false;
    bool added = false;
    for (int j = 0; j < reader->GetMenuItemCount(list); ++j) {
        const char* item = reader->GetMenuItemPath(list, j);
        if (!item)
            continue;
        const QString path = QUrl::fromEncoded(QByteArray(item)).toLocalFile();
        if (!path.isEmpty() && addTempResource(path, category))
            added = true;
    }
    return added;
}

// Adds a file that stays where it is, without copying it. The path serves as the ID, so the same
// file has the same ID on every run. Null for a missing or unsupported file, which then does not
// count towards keeping its category.
const char* LVExplorerModel::addTempResource(const QString& path, CLVResourceCategory* category)
{
    if (!category || category->getState() != LV_STATE_TEMPORARY || !QFileInfo(path).isFile())
        return nullptr;
    const int type = getResourceType(path);
    if (type != LV_RESOURCE_PICTURE && type != LV_RESOURCE_MUSIC)
        return nullptr;
    const QByteArray utf8 = path.toUtf8();
    auto* resource = new CLVResource(LV_STATE_TEMPORARY, LVResourceType(type));
    resource->setID(utf8.constData());
    resource->setCategoryID(category->getID());
    CLVRcContext* context = LVCreateRcContext(LVResourceType(type));
    context->setPath(utf8.constData());
    context->setName(getNameForPath(path).toUtf8().constData());
    resource->setContext(context);
    m_library.addResource(resource);
    return resource->getID();
}

QImage LVExplorerModel::createBlackImage()
{
    QImage black(720, 480, QImage::Format_RGBX8888);
    black.fill(QColor(0, 0, 0));
    return black;
}

// The black picture has no file: its thumbnail and its decoder are both made from the image in
// memory. It lies in the hidden category under a fixed ID, so it can be found by ID without
// showing in the tree.
void LVExplorerModel::loadHideResource()
{
    const QImage black = createBlackImage();
    auto* resource = new CLVResource(LV_STATE_HIDDEN, LV_RESOURCE_PICTURE);
    resource->setID(LV_BLACK_ID);
    resource->setCategoryID(LV_HIDDEN_CATEGORY_ID);
    auto* context = new CLVRcContext;
    context->setName("empty");
    context->setThumbnailFroClone(black);
    resource->setContext(context);
    resource->setResourceObject(new COVImageDecode(black));
    m_library.addResource(resource);
}

// The reader is made and loaded on first use and then shared by the category pass and the resource
// pass, so both see the same album numbers.
CAlbumeta* LVExplorerModel::iphotoReader()
{
    if (!m_iphotoReader) {
        m_iphotoReader = new CAlbumeta;
        m_iphotoReader->loadIphotoData(); // an unreadable library has no albums
    }
    return m_iphotoReader;
}

COVITunesReader* LVExplorerModel::itunesReader()
{
    if (!m_itunesReader) {
        m_itunesReader = new COVITunesReader;
        m_itunesReader->initITunesData(); // no Music folder: no playlists
    }
    return m_itunesReader;
}

// ---- selection and tests ----------------------------------------------------

CLVResourceCategory* LVExplorerModel::getSelectCategory() const
{
    // A negative index on either side means that nothing is selected. Callers have to expect null.
    if (m_selectCategoryParentIndex < 0 || m_selectCategoryChildIndex < 0)
        return nullptr;
    return m_library.getCategoryByIndex_group(int(m_selectCategoryChildIndex), int(m_selectCategoryParentIndex));
}

// False means that the selection is unchanged, not that the pair is wrong: whether the pair names
// an existing category is not tested here.
bool LVExplorerModel::setCategorySelect(int64_t parent, int64_t child)
{
    if (parent == m_selectCategoryParentIndex && child == m_selectCategoryChildIndex)
        return false;
    m_selectCategoryParentIndex = parent;
    m_selectCategoryChildIndex = child;
    return true;
}

CLVResource* LVExplorerModel::getCurCategoryResource(int64_t index) const
{
    // The index is a row within the selected category, not a position in the whole library. The
    // upper bound is tested before the number is narrowed to int, where a larger one would turn
    // into another row.
    const CLVResourceCategory* category = getSelectCategory();
    if (!category || index < 0 || index > INT32_MAX)
        return nullptr;
    return m_library.getResourceByIndexForCategory(int(index), category->getID());
}

bool LVExplorerModel::isObjectInArray(const QString& text, const QStringList& array)
{
    if (text.isEmpty())
        return false;
    return array.contains(text, Qt::CaseInsensitive);
}

// Only the extension counts, in any case: "/a/Photo.JPG" is a picture, while "/a/notes" without a
// dot gives 5, the value for anything unsupported. validateImport calls this on the import's
// worker, so the extension lists must not be changed after start.
int LVExplorerModel::getResourceType(const QString& path) const
{
    const QString name = getFixNameForPath(path);
    const int dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return 5;
    const QString extension = name.mid(dot + 1);
    if (isObjectInArray(extension, m_arrSupportPictrueType))
        return LV_RESOURCE_PICTURE;
    if (isObjectInArray(extension, m_arrSupportMusicFileType))
        return LV_RESOURCE_MUSIC;
    return 5;
}

bool LVExplorerModel::isSuportFileType(const QString& extension, int resourceType) const
{
    if (resourceType == LV_RESOURCE_MUSIC)
        return isObjectInArray(extension, m_arrSupportMusicFileType);
    if (resourceType == LV_RESOURCE_PICTURE)
        return isObjectInArray(extension, m_arrSupportPictrueType);
    return false;
}

// Zero asks for the picture samples, any other value for the music samples. Only samples added by
// addFixityResiource are counted.
int LVExplorerModel::getFixResourceCount(int flag) const
{
    return flag ? m_fixMusicCount : m_fixPictureCount;
}

// Gives an empty name for a path without a slash or with one at the end. The import methods then
// fall back on the whole path.
QString LVExplorerModel::getNameForPath(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.mid(slash + 1);
}

// Unlike getNameForPath, this drops trailing slashes and accepts a bare name: "/a/b/" gives "b"
// and "b" gives "b". The root alone gives an empty name.
QString LVExplorerModel::getFixNameForPath(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// The state is tested along with the name, so a user category that happens to carry the same name
// is not taken for the built-in one.
bool LVExplorerModel::isMyPicturesCategory(const CLVResourceCategory* category)
{
    return category && category->getState() == LV_STATE_FIXED && nameIsLocalised(category, "LV_E_CT_MYPICTRUE");
}

bool LVExplorerModel::isMyMusicCategory(const CLVResourceCategory* category)
{
    return category && category->getState() == LV_STATE_FIXED && nameIsLocalised(category, "LV_E_CT_MYMUSIC");
}

bool LVExplorerModel::isTransitionCategory(const CLVResourceCategory* category)
{
    return nameIsLocalised(category, "LV_E_CT_EFFECT_TRANSITION");
}

// ---- the tree ---------------------------------------------------------------

int64_t LVExplorerModel::OVTLC_DataSource_getParentCount(OVTreeListControl*)
{
    return m_parentItemArray.size();
}

int64_t LVExplorerModel::OVTLC_DataSource_getChildCountByParentIndex(int64_t p, OVTreeListControl*)
{
    return m_library.getCategoryCountByGroup(int(p));
}

QString LVExplorerModel::OVTLC_DataSource_getItemTitle(int64_t p, int64_t c, int type, OVTreeListControl*)
{
    // Group titles come from the fixed list and category titles from the library. A row out of
    // range in the group list gives an empty title.
    if (type == 0)
        return p >= 0 && p < m_parentItemArray.size() ? m_parentItemArray[int(p)] : QString();
    const CLVResourceCategory* category = m_library.getCategoryByIndex_group(int(c), int(p));
    return category && category->getName() ? QString::fromUtf8(category->getName()) : QString();
}

QImage LVExplorerModel::OVTLC_DataSource_getItemDrawImage(int64_t p, int64_t c, int type, OVTreeListControl*)
{
    QString key;
    // Group rows and category rows have separate sets of keys. An unknown group gives an empty
    // image.
    if (type == 0) {
        switch (p) {
        case 0: key = QStringLiteral("iPhoto"); break;
        case 1: key = QStringLiteral("iTunes"); break;
        case 2: key = tr8("LV_E_CT_EFFECT"); break;
        case 3: key = tr8("LV_E_CT_MYPRIVATE"); break;
        default: return {};
        }
    } else {
        switch (p) {
        case 0: key = QStringLiteral("IPhoto category"); break;
        case 1: key = QStringLiteral("iTunes category"); break;
        case 2: key = QStringLiteral("Effect category"); break;
        case 3:
            // The first two private rows are the built-in categories and get their own icons; the
            // rows from 2 on share one.
            key = c == 0   ? QString::fromLatin1(kPictureIconKey)
                  : c == 1 ? QString::fromLatin1(kMusicIconKey)
                           : QStringLiteral("My private category");
            break;
        default: return {};
        }
    }
    return m_defautlImage.value(key);
}

bool LVExplorerModel::OVTLC_DataSource_getItemIsSelect(int64_t p, int64_t c, int type, OVTreeListControl*)
{
    return type == 1 && p == m_selectCategoryParentIndex && c == m_selectCategoryChildIndex;
}

// The button shows for the same state that the tree's delete handler demands, so the two
// conditions have to change together.
bool LVExplorerModel::OVTLC_DataSource_getItemHasDeleteBtn(int64_t p, int64_t c, int type, OVTreeListControl*)
{
    if (type != 1)
        return false;
    const CLVResourceCategory* category = m_library.getCategoryByIndex_group(int(c), int(p));
    return category && category->getState() == LV_STATE_USER;
}

// ---- the thumbnail list -----------------------------------------------------

int64_t LVExplorerModel::OVILV_DataSource_SourceCount(OVImageListView*)
{
    const CLVResourceCategory* category = getSelectCategory();
    return category ? m_library.getResourceCountByCategoryID(category->getID()) : 0;
}

// No value means that there is no such item or that it has no name, which the list can tell apart
// from an empty title.
std::optional<QString> LVExplorerModel::OVILV_DataSource_SourceTitleAtIndex(int64_t index, OVImageListView*)
{
    const CLVResource* resource = getCurCategoryResource(index);
    if (!resource || !resource->getContext() || !resource->getContext()->getName())
        return std::nullopt;
    return QString::fromUtf8(resource->getContext()->getName());
}

std::optional<QString> LVExplorerModel::OVILV_DataSource_SourceToolTipsAtIndex(int64_t index, OVImageListView* view)
{
    return OVILV_DataSource_SourceTitleAtIndex(index, view);
}

QImage LVExplorerModel::OVILV_DataSource_SourceImageAtIndex(int64_t index, OVImageListView* view)
{
    CLVResource* resource = getCurCategoryResource(index);
    if (!resource || !resource->getContext())
        return {};
    // Songs share one picture, and what has no file of its own uses the thumbnail it carries. Only
    // pictures with a path go on to the thumbnail service.
    if (resource->getType() == LV_RESOURCE_MUSIC)
        return m_defaultMusicImage;
    if (resource->getType() != LV_RESOURCE_PICTURE || !resource->getContext()->getPath())
        return resource->getContext()->getThumbnail(); // transitions: the catalogue's picture
    // Items far from the visible part wait: what is seen is asked for first.
    if (view && !nearVisible(view, index))
        return LVThumbnailService::shared().placeholder(listPictureSize(view));
    return listPicture(resource, view);
}

// The longer side of the cell, rounded up to whole pixels: a cell of 100.5 by 80 asks for 101.
// Without a view the cell is taken as 128 by 96, which gives 128.
int LVExplorerModel::listPictureSize(OVImageListView* view)
{
    const COVSizeEx box = view ? view->getShowImageSize() : COVSizeEx{128, 96};
    return int(std::ceil(std::max(box.w, box.h)));
}

// With 400 units shown from y = 1000, items between 600 and 1800 are near, and one that starts at
// 1850 waits. Touching the range is enough, and the same rule applies sideways. Here top is the
// larger y value.
bool LVExplorerModel::nearVisible(OVImageListView* view, int64_t index)
{
    const COVRectEx item = view->getItemRect(index);
    const COVRectEx shown = view->getCurShowRect();
    // One screenful ahead on either side.
    const double top = shown.y + 2 * shown.h, bottom = shown.y - shown.h;
    const double left = shown.x - shown.w, right = shown.x + 2 * shown.w;
    return item.y + item.h >= bottom && item.y <= top && item.x + item.w >= left && item.x <= right;
}

// The list asks on every layout, draw and hit test: a picture being made is
// asked for once, and its arrival redraws the list.
QImage LVExplorerModel::listPicture(CLVResource* resource, OVImageListView* view)
{
    const int size = listPictureSize(view);
    if (size <= 0)
        return {};
    LVThumbnailService& service = LVThumbnailService::shared();
    const LVThumbnailSubject subject = LVThumbnailSubject::resource(resource);
    // The size is part of the key, so after a change of cell size the picture is asked for again,
    // even while the old size is still being made.
    const std::string key = subject.key() + '@' + std::to_string(size);
    if (m_pendingPictures.count(key))
        return service.placeholder(size);
    QPointer<OVImageListView> list(view);
    // The key is erased before the redraw, or the list's next question would again be answered
    // with the placeholder. The view may be gone by the time the picture arrives, so it is held by
    // a guarded pointer.
    const QImage picture = service.request(subject, size, this, [this, key, list](const QImage&) {
        m_pendingPictures.erase(key);
        if (list)
            list->setNeedsDisplay(true);
    });
    // A key in the set stops further requests, so it is entered only while the picture is really
    // awaited and not when it is ready or has failed.
    if (service.isPlaceholder(picture) && !service.hasFailed(subject))
        m_pendingPictures.insert(key);
    return picture;
}

// ---- import -----------------------------------------------------------------

LVImportTarget LVExplorerModel::importTarget() const
{
    // Takes down what the checks need to know about the selected category, so that validateImport
    // can work from this record without looking at the selection. Temporary and hidden categories
    // take no imports and give the record back unfilled.
    LVImportTarget target;
    const CLVResourceCategory* category = getSelectCategory();
    if (!category || !category->getID() || category->getState() == LV_STATE_TEMPORARY ||
        category->getState() == LV_STATE_HIDDEN)
        return target;
    target.kind = isMyPicturesCategory(category) ? LVImportTarget::MyPictures
                  : isMyMusicCategory(category)  ? LVImportTarget::MyMusic
                                                 : LVImportTarget::UserCategory;
    target.categoryID = category->getID();
    target.count = m_library.getResourceCountByCategoryID(category->getID());
    return target;
}

// Gives 1 for a file to import, 0 for a refusal whose reason has been noted for its row, and -1
// when there is nothing to show: no target, no file or a stopped check. Cheap tests come first,
// and the file's content is read last.
int LVExplorerModel::validateImport(const QString& path, const LVImportTarget& target,
                                    const std::atomic<bool>* stop) const
{
    const QByteArray utf8 = path.toUtf8();
    struct stat st;
    if (path.isEmpty() || target.kind == LVImportTarget::None)
        return -1;
    // A missing file is passed over in silence. Only when its folder holds an undecodable name
    // that matches does the user get a row explaining why.
    if (::stat(utf8.constData(), &st) != 0) {
        if (!nameIsNotUtf8(path))
            return -1;
        noteRefusal(path, tr("Name is not UTF-8"),
                    tr("The file name is not in UTF-8, so the file cannot be opened by it. Rename the file to "
                       "import it."));
        return 0;
    }
    // Only regular files: a FIFO named like a picture would block the reader.
    if (!S_ISREG(st.st_mode)) {
        noteRefusal(path, tr("Not a file"), tr("Only files can be imported, not folders or devices."));
        return 0;
    }
    // Said as it is, not taken for damage by the checks below.
    if (const int fd = ::open(utf8.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); fd >= 0) {
        ::close(fd);
    } else {
        // errno is taken at once, before logging or another system call can change it.
        const QString reason = QString::fromStdString(lvxml::systemReason(errno));
        COVObject::LogMessage(OV_LOG_ERROR, "Import: %s cannot be read (%s); not imported.", utf8.constData(),
                              reason.toUtf8().constData());
        noteRefusal(path, tr("Cannot be read"), tr("The file cannot be read (%1).").arg(reason));
        return 0;
    }
    // The library keeps the name; one it cannot write would damage it.
    if (!lvxml::canHold(getNameForPath(path).toStdString())) {
        noteRefusal(path, tr("Name cannot be kept"),
                    tr("The file name holds a control character, which the library cannot keep. Rename the file "
                       "to import it."));
        return 0;
    }
    switch (getResourceType(path)) {
    case LV_RESOURCE_MUSIC: {
        // The category's own rule is applied before the song is measured, so a song meant for My
        // Pictures is refused without being read.
        if (target.kind == LVImportTarget::MyPictures) {
            noteRefusal(path, tr("Not a picture"), tr("My Pictures takes pictures only."));
            return 0;
        }
        // The sound is measured here, on the import's worker: a file whose
        // times cannot be trusted is refused as a named row. A stop (Cancel,
        // Quit) ends the read at the next packet.
        const OVSoundMeasure sound = OVMeasureSound(utf8.constData(), stop);
        // A stopped measurement is unfinished and says nothing about the file, so this must be
        // tested before the result is judged.
        if (stop && stop->load())
            return -1;
        if (!sound.valid) {
            COVObject::LogMessage(OV_LOG_ERROR, "Import: the music %s cannot be used (%s); not imported.",
                                  utf8.constData(), sound.why.c_str());
            noteRefusal(path, tr("Cannot be used"), tr("The sound of this file cannot be read."));
            return 0;
        }
        // A sound that could be measured must also be playable: the decoder that will serve the
        // show has to accept the stream.
        COVDecoder decoder(utf8.constData());
        if (decoder.AudioStreamValidate())
            return 1;
        COVObject::LogMessage(OV_LOG_ERROR, "Import: the music %s has no sound that can be played; not imported.",
                              utf8.constData());
        noteRefusal(path, tr("Cannot be read"), tr("The sound of this file cannot be read."));
        return 0;
    }
    case LV_RESOURCE_PICTURE: {
        if (target.kind == LVImportTarget::MyMusic) {
            noteRefusal(path, tr("Not music"), tr("My Music takes music only."));
            return 0;
        }
        // Refused rather than shown with a grey or missing part in every show
        // made of it; the file itself stays where it is.
        const LVPictureFileCheck check = LVCheckPictureFile(utf8.constData(), stop);
        // As with music, a stop gives no verdict. Without this test a picture whose check was cut
        // short could be listed as damaged.
        if (check.state == LVPictureWholeness::Stopped)
            return -1;
        if (check.broken()) {
            COVObject::LogMessage(OV_LOG_ERROR, "Import: the picture %s is %s; not imported.", utf8.constData(),
                                  LVPictureWholenessText(check.state));
            if (check.state == LVPictureWholeness::CutOff)
                noteRefusal(path, tr("Cut off"), tr("The file ends before the picture does."));
            else if (check.state == LVPictureWholeness::Unreadable)
                noteRefusal(path, tr("Cannot be read"), tr("The file cannot be read to its end."));
            else
                noteRefusal(path, tr("Damaged"), tr("The picture is damaged and cannot be shown whole."));
            return 0;
        }
        // Too large to be shown: said before anything is decoded.
        QImageReader header(path);
        // The reader takes size and format from the header, so a huge picture is turned away
        // without its pixels being brought into memory.
        const std::string tooLarge = LVPictureFileSizeRefusal(utf8.constData(), header.size(), header.format());
        if (!tooLarge.empty()) {
            COVObject::LogMessage(OV_LOG_ERROR, "Import: the picture %s is not imported: %s.", utf8.constData(),
                                  tooLarge.c_str());
            QString sentence = QString::fromStdString(tooLarge);
            // The reason is written to stand within the log line and is made into a sentence for
            // the row. It is not empty here, so it has a first letter.
            sentence[0] = sentence[0].toUpper();
            noteRefusal(path, tr("Too large"), sentence + u'.');
            return 0;
        }
        // A JPEG or PNG whose whole structure was walked needs only its
        // header read by the decoder; other types are decoded small.
        if (check.structureChecked) {
            // A size that cannot be found is not a refusal: the file goes on to the trial decoding
            // below.
            const QSize size = LVPictureFileSize(utf8.constData());
            if (size.isValid() && !size.isEmpty())
                return 1;
        }
        // The last proof is a small decoding, to fit 256, which shows that a decoder exists for
        // the type without the cost of the full picture.
        if (!LVLoadCGImageFitting(utf8.constData(), 256).isNull())
            return 1;
        noteRefusal(path, tr("Cannot be read"), tr("No decoder can read this picture."));
        return 0;
    }
    default:
        noteRefusal(path, tr("Not supported"), tr("Files of this type cannot be imported."));
        return 0;
    }
}

// The import's worker notes refusals while copyFile collects them, hence the lock. There is one
// entry for each path, so a second refusal of the same file replaces the first.
void LVExplorerModel::noteRefusal(const QString& path, const QString& words, const QString& sentence) const
{
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    m_refusals[path] = {words, sentence};
}

// Reading a refusal also removes it, so an old reason cannot turn up when the same file is tried
// again. An empty pair means that none was noted.
std::pair<QString, QString> LVExplorerModel::takeRefusal(const QString& path) const
{
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    const auto it = m_refusals.find(path);
    if (it == m_refusals.end())
        return {};
    const std::pair<QString, QString> refusal = it->second;
    m_refusals.erase(it);
    return refusal;
}

// If a.png is taken, (1)a.png is tried, then (2)a.png, each time built from the original name. A
// name also counts as taken when it is a dangling link, which exists() does not see, or when it is
// promised to a copy in the sheet.
QString LVExplorerModel::pickDestination(const QString& name)
{
    const QString folder = QString::fromStdString(m_resourceDir);
    COVFileManager::CreateDirectroy(m_resourceDir.c_str());
    QString destination = folder + u'/' + name;
    for (int n = 1; QFileInfo::exists(destination) || QFileInfo(destination).isSymLink() ||
                    m_reservedDestinations.count(destination.toStdString());
         ++n)
        destination = folder + QStringLiteral("/(%1)").arg(n) + name;
    return destination;
}

std::string LVExplorerModel::unfiledCopyName(const QString& source, const QString& destination)
{
    // The hold is taken before the temporary name is made, so it already covers the folder when
    // the copy appears there.
    holdCopies();
    const std::string temp = COVFileManager::TempFileName(destination.toUtf8().constData());
    // The music check measured the song: its copy, once filed under its name, takes that measure
    // rather than a second read.
    if (!temp.empty() && getResourceType(source) == LV_RESOURCE_MUSIC)
        OVSoundMeasureOfCopy(source.toUtf8().constData(), destination.toUtf8().constData());
    return temp;
}

// Returns the temporary name, or an empty string after logging the failure. On failure the folder
// hold is given back here; on success the caller files the copy and then releases the hold.
std::string LVExplorerModel::copyAtOnce(const QString& source, const QString& destination)
{
    const std::string temp = unfiledCopyName(source, destination);
    if (temp.empty() || !OVFileCopy::copyNow(source.toStdString(), temp)) {
        COVObject::LogMessage(OV_LOG_ERROR, "The file cannot be copied into the resource folder: %s", utf8Of(source));
        releaseCopiesHold();
        return {};
    }
    return temp;
}

// A refused file becomes a row in the sheet and returns its source path. An accepted one is queued
// when the sheet is open and returns its intended path, or else is copied and filed now and
// returns the path it really got. An empty string means failure. A held copy slot is passed on to
// the row or freed on every way out.
QString LVExplorerModel::copyFile(const QString& source, bool ok, std::optional<int64_t> position, bool slotHeld)
{
    if (source.isEmpty()) {
        if (slotHeld)
            m_addResourceControl->freeCopySlot();
        return {};
    }
    const QString name = getNameForPath(source).isEmpty() ? source : getNameForPath(source);
    if (!ok) {
        auto [words, sentence] = takeRefusal(source);
        // A refused row always says something, never an empty box.
        if (words.isEmpty()) {
            words = tr("Not imported");
            sentence = tr("This file cannot be imported.");
        }
        m_addResourceControl->addItem(name, source.toStdString(), source.toStdString(), false, position, slotHeld,
                                      words, sentence);
        return source;
    }
    const QString destination = pickDestination(name);
    // With the sheet open, the copying is left to it. The final name is reserved at once, because
    // no file stands there yet and the next file of the same name would otherwise be given it too.
    if (isShowAddResourceWindow()) {
        const std::string temp = unfiledCopyName(source, destination);
        m_reservedDestinations.insert(destination.toStdString());
        m_unfiledCopies[temp] = destination.toStdString();
        m_addResourceControl->addItem(name, source.toStdString(), temp, true, position, slotHeld);
        return destination;
    }
    if (slotHeld)
        m_addResourceControl->freeCopySlot();
    // Without the sheet, the copy is made and filed before this returns. Filing may settle on a
    // name other than the one picked, so the entry and the result use the name passed to the
    // callback.
    const std::string temp = copyAtOnce(source, destination);
    if (temp.empty())
        return {};
    std::string filed;
    const std::vector<LVUnfiledCopy> failed =
        fileCopies({{temp, destination.toStdString(), {}, true, [&](const std::string& file) {
                         filed = file;
                         return enterCopy(file, position.value_or(-1), name);
                     }}});
    // Only now may the hold go, since until the filing is over the copy still has its temporary
    // name.
    releaseCopiesHold();
    return failed.empty() ? QString::fromStdString(filed) : QString();
}

// Returns an ID only when the file was copied and filed at once. Null does not mean failure while
// the sheet is open: the file may be queued there and gets its entry later.
const char* LVExplorerModel::addResource(const QString& path)
{
    const LVImportTarget target = importTarget();
    const int verdict = validateImport(path, target);
    if (verdict < 0)
        return nullptr;
    if (verdict == 0) {
        copyFile(path, false, std::nullopt);
        return nullptr;
    }
    const bool sheet = isShowAddResourceWindow();
    // At once, the copy is filed with its entry at the end of the library.
    const QString destination = copyFile(path, true, std::nullopt);
    if (sheet || destination.isEmpty())
        return nullptr;
    // The entry was added without a position and so went to the end, which makes the last resource
    // the new one.
    return m_library.getResourceByIndex(m_library.getResourceCount() - 1)->getID();
}

// The index is the place within the category. True means filed or, with the sheet open, merely
// queued; a refused file gives false although its row is added.
bool LVExplorerModel::InsertResource(const QString& path, int64_t index)
{
    const int verdict = validateImport(path, importTarget());
    if (verdict < 0)
        return false;
    if (verdict == 0) {
        copyFile(path, false, index);
        return false;
    }
    return !copyFile(path, true, index).isEmpty();
}

// For a recording, the entry is named after its new ID and not after the file. validateImport is
// not used: the filed copy itself is opened to see whether it has sound.
const char* LVExplorerModel::addRecordSource(const QString& path)
{
    const CLVResourceCategory* category = getSelectCategory();
    if (!category || category->getState() == LV_STATE_TEMPORARY || !QFileInfo(path).isFile())
        return nullptr;
    // Copied now so that the entry goes to the category that was selected at the start, whatever
    // happens to the category pointer during the copying.
    const std::string categoryID = category->getID();
    if (isShowAddResourceWindow()) {
        // Filed with the sheet's other copies.
        copyFile(path, true, std::nullopt);
        return nullptr;
    }
    const QString name = getNameForPath(path).isEmpty() ? path : getNameForPath(path);
    const QString destination = pickDestination(name);
    const std::string temp = copyAtOnce(path, destination);
    if (temp.empty())
        return nullptr;
    CLVResource* made = nullptr;
    bool soundless = false;
    // Runs during filing, with the file's final name. The decoder that tested the sound is handed
    // on to the resource, so the file is not opened a second time; on a refusal it is freed here.
    const auto enter = [&](const std::string& file) -> CLVResource* {
        auto decoder = std::make_unique<COVDecoder>(file.c_str());
        if (!decoder->AudioStreamValidate()) {
            soundless = true;
            return nullptr;
        }
        const std::string id = m_library.createID();
        auto* resource = new CLVResource(LV_STATE_USER, LV_RESOURCE_MUSIC);
        resource->setID(id.c_str());
        resource->setCategoryID(categoryID.c_str());
        auto* context = new CLVMusicRcContext;
        context->setPath(LVStoredResourcePath(getFixNameForPath(QString::fromStdString(file)).toStdString()).c_str());
        context->setName(id.c_str());
        resource->setContext(context);
        resource->setResourceObject(decoder.release());
        return made = m_library.addResource(resource) ? resource : nullptr;
    };
    const bool filed = fileCopies({{temp, destination.toStdString(), {}, true, enter}}).empty();
    releaseCopiesHold();
    // The row is added after the filing is over. No reason was noted for this file, so copyFile
    // uses its general words.
    if (soundless)
        copyFile(path, false, std::nullopt);
    return filed && made ? made->getID() : nullptr;
}

bool LVExplorerModel::addResourceForCopyEnd(const std::string& destination, int64_t index, const QString& name)
{
    return enterCopy(destination, index, name) != nullptr;
}

// Makes the library entry for a copy and returns it, or null if the category or the type does not
// allow it. With named set, the file need not exist yet; into replaces the selected category;
// drawn is an ID chosen beforehand; a negative index appends.
CLVResource* LVExplorerModel::enterCopy(const std::string& destination, int64_t index, const QString& name, bool named,
                                        const CLVResourceCategory* into, const std::string& drawn)
{
    const QString path = QString::fromStdString(destination);
    if (!named && !QFileInfo(path).isFile())
        return {};
    const CLVResourceCategory* category = into ? into : getSelectCategory();
    // Checked again although the import was validated, because without a given category the entry
    // goes to whatever is selected now, which may have changed while the copy ran.
    if (!category || category->getState() == LV_STATE_TEMPORARY || category->getState() == LV_STATE_HIDDEN)
        return {};
    const int type = getResourceType(path);
    if ((type == LV_RESOURCE_MUSIC && isMyPicturesCategory(category)) ||
        (type == LV_RESOURCE_PICTURE && isMyMusicCategory(category)) ||
        (type != LV_RESOURCE_MUSIC && type != LV_RESOURCE_PICTURE))
        return {}; // the copy stays as a file
    // The ID drawn beforehand is offered first. If the library asks again, each further call draws
    // a new one, so the entry gets the drawn ID only when the library accepts it.
    const std::string id = drawn.empty() ? m_library.createID()
                                         : m_library.createID([&drawn, first = true]() mutable {
                                               return std::exchange(first, false) ? drawn : std::string(LVCreateID());
                                           });
    auto* resource = new CLVResource(LV_STATE_USER, LVResourceType(type));
    resource->setID(id.c_str());
    resource->setCategoryID(category->getID());
    CLVRcContext* context = LVCreateRcContext(LVResourceType(type));
    // Only the file's name goes into the stored path, not the folder it was found in. The visible
    // name is the original one, so a copy filed as (1)a.png still appears as a.png.
    context->setPath(LVStoredResourcePath(getFixNameForPath(path).toStdString()).c_str());
    context->setName(name.toUtf8().constData());
    resource->setContext(context);
    if (type == LV_RESOURCE_MUSIC) {
        // The copy, before its first drag.
        OVReadMediaHeadLater(destination.c_str());
        OVMeasureSoundLater(destination.c_str());
    }
    // The position is capped before narrowing: 5000000000 becomes 2147483647 and does not wrap to
    // a wrong or negative place.
    const bool added = index < 0 ? m_library.addResource(resource)
                                 : m_library.insertResourceToIndexForCategory(
                                       resource, int(std::min<int64_t>(index, INT32_MAX)), category->getID());
    return added ? resource : nullptr;
}

void LVExplorerModel::setCanClose(bool canClose)
{
    m_addResourceControl->setCanClose(canClose);
}

bool LVExplorerModel::isShowAddResourceWindow() const
{
    return m_addResourceControl && m_addResourceControl->isShow();
}

void LVExplorerModel::showAddResourceWindow(QWidget* window)
{
    // Reservations belong to one showing of the sheet; those from an earlier one would only force
    // needless numbers onto new names.
    m_reservedDestinations.clear();
    m_addResourceControl->showWindow(window);
}

// Takes over a copy that the sheet has finished and records it for filing; the library entry is
// made later. An empty pair means success, otherwise the two texts are for the failed row.
std::pair<QString, QString> LVExplorerModel::LVAddResourceDelegate_copySuccece_path(const std::string& destination,
                                                                                    const QString& name,
                                                                                    std::optional<int64_t> position,
                                                                                    LVAddResourceControl*)
{
    std::string copy = destination;
    if (const auto unfiled = m_unfiledCopies.find(destination); unfiled != m_unfiledCopies.end()) {
        // Filing names the copy with the no-replace rename (or a hard link),
        // which some folders refuse (a FUSE or VM share). Tried now, on
        // another temporary name, so such a copy is a failed row and not a
        // success that never reaches the library.
        const std::string filed = unfiled->second;
        const std::string moved = COVFileManager::TempFileName(filed.c_str());
        if (moved.empty() || !COVFileManager::RenameNoReplace(destination.c_str(), moved.c_str())) {
            // errno is read before the log and the removal below can overwrite it.
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            COVObject::LogMessage(OV_LOG_ERROR, "Import: the copy %s cannot be filed in the resource folder: %s",
                                  destination.c_str(), reason.toUtf8().constData());
            ::unlink(destination.c_str());
            // The record and the reservation go together with the file, so the same name can be
            // picked again.
            m_unfiledCopies.erase(unfiled);
            m_reservedDestinations.erase(filed);
            return {tr("Cannot be filed"), unfiledSentence(reason)};
        }
        m_unfiledCopies.erase(unfiled);
        // The copy has a new temporary name, so its record moves to that key. Under the old key,
        // later cleaning would look for a file that no longer exists and leave the real one
        // behind.
        m_unfiledCopies[moved] = filed;
        copy = moved;
    }
    m_addResourceDic[copy] = {position.value_or(-1), name};
    // The sheet knows the row by the name the copy was first given, so the way back from the new
    // name is kept.
    m_rowOfCopy[copy] = destination;
    return {};
}

void LVExplorerModel::LVAddResourceDelegate_addComplete(LVAddResourceControl*)
{
    // What the sheet did not file before it closed (it always asks first).
    fileRecordedCopies();
    // Cleared only after the filing, which may still have needed the reserved names.
    m_reservedDestinations.clear();
    // Copies whose rows a later run's sheet dropped: never to be filed.
    const std::map<std::string, std::string> unfiled = std::exchange(m_unfiledCopies, {});
    // The map was emptied before this loop. What is left here was never filed, so removing it
    // takes nothing from the library, and a file that is already gone is passed over without a log
    // line.
    for (const auto& [temp, destination] : unfiled)
        if (::unlink(temp.c_str()) == 0)
            COVObject::LogMessage(OV_LOG_INFO, "Import: the unfiled copy for %s is removed", destination.c_str());
    // With the map empty the hold is really dropped here. The view is refreshed last, when the
    // library and the folder are settled.
    releaseCopiesHold();
    if (m_delegate)
        m_delegate->EXplorerModeDelete_DisPalySourceView();
}

// One hold serves all copies under way: a second call while it exists changes nothing, and without
// a resource folder none is taken.
void LVExplorerModel::holdCopies()
{
    if (!m_copiesHold && !m_resourceDir.empty())
        m_copiesHold = std::make_unique<COVFileManager::FolderHold>(m_resourceDir);
}

// May be called after any single copy. While the sheet still has unfiled copies the hold stays, so
// filing one file at once does not take the cover from the others.
void LVExplorerModel::releaseCopiesHold()
{
    if (m_unfiledCopies.empty())
        m_copiesHold.reset();
}
