#pragma once
// One read of a project document on a worker: parsing a large project and
// building its slideshows (and finding the slides whose photos went) takes
// the main thread tens of milliseconds, more on a loaded machine. The result
// is handed to the main thread in a turn of its own. A read let go before it
// lands is stopped at its next element or slide, waited for, and what it
// built is deleted.
#include "CLVSlideshow.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class CLVRcLibrary;

class LVProjectRead : public QObject {
public:
    struct Result {
        bool read = false; // false: not a project
        bool recovered = false; // damaged; what could be read is there
        bool slidesGone = false; // slides whose resources went were dropped
        std::vector<std::unique_ptr<CLVSlideshow>> shows;
    };
    // Starts at once; landed runs on the main thread unless this goes first.
    // The library must outlive this object.
    LVProjectRead(const QString& path, CLVRcLibrary* library, std::function<void(Result&)> landed);
    ~LVProjectRead() override;

private:
    Result m_result;
    std::function<void(Result&)> m_then;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};
