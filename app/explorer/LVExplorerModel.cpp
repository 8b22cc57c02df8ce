#include "LVExplorerModel.h"

#include <OVCoreLib/COVFileManager.h>

#include <string>

LVExplorerModel::LVExplorerModel(QObject* parent) : QObject(parent)
{
    char support[1024] = {};
    if (!COVFileManager::GetApplicationSupportPath(support, sizeof support))
        return;
    const std::string folder = std::string(support) + "/Vozuvad Zidorazi/Resource";
    COVFileManager::CreateDirectroy(folder.c_str());
    m_library.loadXml(folder.c_str());
}

LVExplorerModel::~LVExplorerModel() = default;
