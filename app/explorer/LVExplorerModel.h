#pragma once
// The data side of the resource explorer: owns the resource library for the
// whole run. Stands in by loading the user's library file from the
// "Resource" folder at creation; from then on the library rewrites its file
// after every change. Main thread only.
#include "CLVRcLibrary.h"

#include <QObject>

class LVExplorerModel : public QObject {
    Q_OBJECT
public:
    explicit LVExplorerModel(QObject* parent = nullptr);
    ~LVExplorerModel() override;

    // The library held inside the model; never freed by callers.
    CLVRcLibrary* getRcLibrary() { return &m_library; }

private:
    CLVRcLibrary m_library;
};
