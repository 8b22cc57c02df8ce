// Fuzz target of the menu document reader: any bytes as a menu document,
// loaded by the designer (over the shipped library, for a disc of three
// titles) as it loads its pages, then written out again.
#include "IOVMenuVideoInfo.h"
#include "OVMenuLibraryParser.h"
#include "PallenorControl.h"
#include "PallenorModel.h"

#include <QApplication>

#include <libxml/tree.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class ThreeTitles : public IOVMenuVideoInfo {
public:
    int GetVideoCount() override { return 3; }
    const char* GetVideoName(int i) override { return i == 0 ? "Trip" : i == 1 ? "Party" : "Garden"; }
    QImage GetVideoThumbnail(int) override { return picture(); }
    QImage CreateVideoThumbnail(int) override { return picture(); }

private:
    static QImage picture()
    {
        QImage p(64, 48, QImage::Format_RGB32);
        p.fill(0x336699);
        return p;
    }
};

ThreeTitles g_titles;
std::shared_ptr<PallenorModel> g_model;
PallenorControl* g_control = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ::setenv("ZIDORAZI_RESOURCES", ZIDO_SOURCE_RESOURCES, 1);
    // No display is needed, nor looked for.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv);
    g_model = PallenorModel::init();
    g_model->setVideoInfo(&g_titles);
    g_control = new PallenorControl(g_model);
    g_control->upDateControlFace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string document(reinterpret_cast<const char*>(data), size);
    if (g_control->loadMenuXMLData(menulib::openMemory(document)))
        xmlFreeNode(g_control->getMenuXMLData());
    return 0;
}
