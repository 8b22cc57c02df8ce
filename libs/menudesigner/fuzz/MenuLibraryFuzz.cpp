// Fuzz target of the menu library reader: any bytes as each of the four
// library files (templates, frames, buttons, backgrounds) of the designer's
// resources, read by a new designer model as the designer's first opening
// reads them, pages laid out and pictures looked for.
#include "FuzzScratchFolder.h"
#include "PallenorModel.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string resources = fuzzScratchFolder() + "/resources";
    std::filesystem::create_directories(resources + "/Pallenor");
    ::setenv("ZIDORAZI_RESOURCES", resources.c_str(), 1);
    // No display is needed, nor looked for.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = fuzzScratchFolder() + "/resources/Pallenor/";
    for (const char* file : {"TemplateXML.xml", "FrameXML.xml", "ButtonXML.xml", "BackgroundXML.xml"})
        if (!fuzzWriteFile(folder + file, data, size))
            return 0;
    std::shared_ptr<PallenorModel> model = PallenorModel::init();
    model->InitTemplateList();
    model->InitFrameList();
    model->InitButtonList();
    model->InitBackgroundList();
    return 0;
}
